#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvello {

// The bytes a search looks for, from what the user typed into the search
// dialog.

enum class PatternKind {
    hex, // "C3 00 E0", "C300E0", "$C3 $00", "0xC3, 0x00"
    text // each character one byte, as the character grid shows it (Latin-1)
};

// A longer pattern is no search anyone types; the cap keeps a pasted page
// of text from turning into a search that can never match.
inline constexpr std::size_t max_pattern_bytes = 256;

struct BytePattern {
    std::string bytes; // one char a byte
    std::string error; // UTF-8; empty when the input was good
    bool ok() const { return error.empty(); }
};

// Text is taken as it stands, spaces included: a search for " A" differs
// from one for "A". Hex follows read_hex_text.
BytePattern parse_byte_pattern(std::u16string_view input, PatternKind kind);

} // namespace tarvello
