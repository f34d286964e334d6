#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvello {

// Bytes written as hex text, the way the hex grid shows them, and read back
// from what a user types or pastes. The text side is UTF-16 (what a field
// or the clipboard holds) so that a character the program cannot take is
// named in the refusal instead of being squashed to '?' on the way in.

// "C3 00 E0": two upper-case digits a byte, a space between bytes and a
// line break after every sixteenth byte (no break after the last), so a
// copied range pastes into a text editor as rows like the grid's.
std::string format_hex_text(std::span<const std::uint8_t> bytes);

// What a reading of hex text gives: the bytes, or why there are none.
struct HexTextRead {
    std::string bytes; // one char a byte
    std::string error; // UTF-8; empty when the text was good
    bool ok() const { return error.empty(); }
};

// Reads hex text: groups of digit pairs ("C3 00 E0", "C300E0", "c3 00e0")
// separated by white space or commas, each group optionally prefixed by
// "$" or "0x" ("$C3 $00", "0xC3, 0x00"). Anything else is refused, with the
// place of the first fault: a group with an odd digit count, a character
// that is not a digit, no bytes at all, or more than `max_bytes` bytes.
HexTextRead read_hex_text(std::u16string_view text, std::size_t max_bytes);

// The value of one hex digit, either case ('a' and 'A' are 10), or
// nothing for any other character.
std::optional<int> hex_digit_value(char16_t character);

// A character for a message: itself when it is printable (as UTF-8), else
// its code point written U+XXXX.
std::string quoted_character(char16_t character);

} // namespace tarvello
