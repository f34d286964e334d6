#pragma once

#include "operations/focus_field.h"
#include "protocol/chip_table.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvello {

// The first field of a parameter dialog that failed its check: the message
// to show and the field that gets the focus back to that
// field when the user closes the message.
struct FieldError {
    std::string text;
    FocusField code = FocusField::none;

    bool operator==(const FieldError&) const = default;
};

// The first field that broke a range rule and the values it may take, for a
// front end that names the limit instead of showing the dialog's message
// ("--count 9000: a 2764 holds 8192 bytes from --start 0").
struct RangeLimit {
    // What bounds the field: the chip (its addresses, or the bytes left on
    // it from the start) or the image (its size, or the bytes left in it
    // from the data start).
    enum class Bound { chip, image };

    FocusField field = FocusField::none;
    std::int64_t low = 0;
    std::int64_t high = 0; // below low when no value fits (an empty image)
    Bound bound = Bound::chip;

    bool operator==(const RangeLimit&) const = default;
};

// The values a number field takes, as its refusal names them: "0 to 8191,
// or $0000 to $1FFF". A high below low (an empty image) gives "the image
// holds no data".
std::string valid_range_text(std::int64_t low, std::int64_t high);

// Find dialog: the address must lie in the image (0 .. image_size - 1).
std::optional<FieldError> check_find_address(std::int32_t address, std::int32_t image_size);

// Each check below refuses with the dialog's words and the range the field
// takes ("Invalid Start address: 0 to 8191, or $0000 to $1FFF").

// Read dialog: start must be a chip address (0 .. chip size - 1) and count
// must be 1 .. the bytes left on the chip from start. The start is checked
// first and the count only when the start is good. Chip size is
// chip_size(chip_type). Returns nothing when both are good.
std::optional<RangeLimit> read_range_limit(std::int32_t start, std::int32_t count,
                                           ChipType chip_type);
std::optional<FieldError> check_read_fields(std::int32_t start, std::int32_t count,
                                            ChipType chip_type);

// Write and compare dialog, checked in this order, first failure only:
// chip start (0 .. chip size - 1), data start (0 .. data_size - 1), and
// count (at least 1, and neither past the end of the chip nor past the end
// of the image data).
std::optional<RangeLimit> write_range_limit(std::int32_t chip_start, std::int32_t count,
                                            std::int32_t data_start, ChipType chip_type,
                                            std::int32_t data_size);
std::optional<FieldError> check_write_fields(std::int32_t chip_start, std::int32_t count,
                                             std::int32_t data_start, ChipType chip_type,
                                             std::int32_t data_size);

} // namespace tarvello
