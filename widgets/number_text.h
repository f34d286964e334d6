#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvello {

// The routines behind the dialogs' decimal fields (chip addresses, image
// offsets and byte counts of at most five digits).

// Number of characters before the first NUL; the whole length for a text
// without NUL. Texts are at most 255 characters; a longer one is counted up
// to the largest 16-bit value.
std::int16_t text_length(std::string_view text);

// The decimal digits '0'..'9' of the text (up to its first NUL), in their
// order; every other character is dropped. The fields run each change of
// their text through this, so they only ever hold digits.
std::string digits_only(std::string_view text);

// Value of a text of one to five decimal digits (counted up to the first
// NUL), leading zeros allowed: 0 .. 99999.
//
// Returns -1 for every text that is not one to five digits: the empty
// text (a field whose digits the user deleted), a text of more than five
// characters and a text holding a non-digit. -1 fails every range check of
// the dialogs, so such a field raises its own message, and the answer is the
// same on every call, which the dialogs rely on when they convert a field
// once to check it and again to run the operation.
std::int32_t text_to_number(std::string_view text);

} // namespace tarvello
