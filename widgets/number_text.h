#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvello {

// The routines behind the dialogs' number fields (chip addresses, image
// offsets and byte counts): decimal digits, or hex digits after a `$` or
// `0x` prefix, as the grid's address column and ROM listings write them.

// Number of characters before the first NUL; the whole length for a text
// without NUL. Texts are at most 255 characters; a longer one is counted up
// to the largest 16-bit value.
std::int16_t text_length(std::string_view text);

// Whether the text starts with a hex prefix ("$", "0x", "0X").
bool has_hex_prefix(std::string_view text);

// The text with every character dropped that the field does not take: after
// a hex prefix the prefix and the hex digits, otherwise the decimal digits
// '0'..'9' (up to its first NUL), in their order. The fields run each change
// of their text through this, so they only ever hold a number being typed.
std::string digits_only(std::string_view text);

// The text cut after its prefix and five digits: what a field holds of a
// longer one (a field takes five digits, decimal or hex).
std::string at_most_five_digits(std::string_view text);

// Value of a field's text: one to five decimal digits, leading zeros
// allowed (0 .. 99999), or a hex prefix and one to five hex digits
// ($0 .. $FFFFF).
//
// Returns -1 for every other text: the empty text (a field whose digits the
// user deleted), a prefix alone, too many digits and a text holding a
// character the number does not take. -1 fails every range check of the
// dialogs, so such a field raises its own message, and the answer is the
// same on every call, which the dialogs rely on when they convert a field
// once to check it and again to run the operation.
std::int32_t text_to_number(std::string_view text);

// The longest text a field takes: "0x" and five hex digits.
inline constexpr int number_text_max_length = 7;

} // namespace tarvello
