/*
 * Holds the number rules of the find, read, write and compare dialogs. For reading and writing,
 * each rule stands once, in the function that returns a RangeLimit; the matching check passes that
 * result through field_error, so both forms refuse the same input with the same range. The order
 * of the tests matters: a start is proven good before the room left behind it is worked out.
 * Nothing is kept between calls.
 */
#include "operations/dialog_checks.h"

#include "operations/chip_messages.h"

#include <algorithm>

namespace tarvello {

namespace {

// The checks work in 64 bits so that no bound (size - start, data_size - 1)
// can overflow, whatever the fields and the chip type hold.
constexpr std::int64_t size_of(ChipType chip_type) {
    return chip_size(chip_type);
}

// Both ends are allowed. When high is below low no value passes, which is how an empty image
// refuses even offset 0.
constexpr bool in_range(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value <= high;
}

// The dialogs' own words for a field that failed, followed by the values
// it takes, in decimal and in hex, since the fields take both.
std::optional<FieldError> field_error(const std::optional<RangeLimit>& limit) {
    if (!limit) {
        return std::nullopt;
    }
    // These words serve byte_count, which has no case of its own below. Another field added to the
    // limits would get them too unless it is given a case.
    const char* words = "Number of BYTES invalid";
    switch (limit->field) {
    case FocusField::read_start:
        words = "Invalid Start address";
        break;
    case FocusField::read_count:
        words = "Invalid number of bytes";
        break;
    case FocusField::chip_start:
        words = "Start address EPROM invalid";
        break;
    case FocusField::data_start:
        words = "Start address DATA invalid";
        break;
    default:
        break;
    }
    return FieldError{std::string(words) + ": " + valid_range_text(limit->low, limit->high),
                      limit->field};
}

} // namespace

std::string valid_range_text(std::int64_t low, std::int64_t high) {
    if (high < low) {
        // Only an empty image leaves a field nothing to take.
        return "the image holds no data";
    }
    // The casts lose nothing for the callers here: their bounds come from 32-bit sizes, and a high
    // below low has already returned.
    return std::to_string(low) + " to " + std::to_string(high) + ", or " +
           hex_address(static_cast<std::int32_t>(low)) + " to " +
           hex_address(static_cast<std::int32_t>(high));
}

std::optional<FieldError> check_find_address(std::int32_t address, std::int32_t image_size) {
    if (in_range(address, 0, std::int64_t{image_size} - 1)) {
        return std::nullopt;
    }
    return FieldError{"Invalid address: " + valid_range_text(0, std::int64_t{image_size} - 1),
                      FocusField::none};
}

std::optional<RangeLimit> read_range_limit(std::int32_t start, std::int32_t count,
                                           ChipType chip_type) {
    const std::int64_t size = size_of(chip_type);
    if (!in_range(start, 0, size - 1)) {
        return RangeLimit{FocusField::read_start, 0, size - 1, RangeLimit::Bound::chip};
    }
    // The start is good here, so at least one byte is left and the range is never empty. With 8192
    // bytes and start 8000, count may be 1 to 192.
    if (!in_range(count, 1, size - start)) {
        return RangeLimit{FocusField::read_count, 1, size - start, RangeLimit::Bound::chip};
    }
    return std::nullopt;
}

std::optional<FieldError> check_read_fields(std::int32_t start, std::int32_t count,
                                            ChipType chip_type) {
    return field_error(read_range_limit(start, count, chip_type));
}

std::optional<RangeLimit> write_range_limit(std::int32_t chip_start, std::int32_t count,
                                            std::int32_t data_start, ChipType chip_type,
                                            std::int32_t data_size) {
    const std::int64_t size = size_of(chip_type);
    const std::int64_t data = data_size;
    if (!in_range(chip_start, 0, size - 1)) {
        return RangeLimit{FocusField::chip_start, 0, size - 1, RangeLimit::Bound::chip};
    }
    if (!in_range(data_start, 0, data - 1)) {
        return RangeLimit{FocusField::data_start, 0, data - 1, RangeLimit::Bound::image};
    }
    const std::int64_t chip_room = size - chip_start;
    const std::int64_t image_room = data - data_start;
    // Both starts are good here, so each room is at least 1. With 192 bytes left on the chip and
    // 100 in the image, a count of 150 is refused with high 100 and bound image.
    if (count < 1 || count > chip_room || count > image_room) {
        // When both rooms are equal the chip is named as the bound. A count below 1 also gets the
        // tighter of the two.
        const RangeLimit::Bound bound =
            chip_room <= image_room ? RangeLimit::Bound::chip : RangeLimit::Bound::image;
        return RangeLimit{FocusField::byte_count, 1, std::min(chip_room, image_room), bound};
    }
    return std::nullopt;
}

std::optional<FieldError> check_write_fields(std::int32_t chip_start, std::int32_t count,
                                             std::int32_t data_start, ChipType chip_type,
                                             std::int32_t data_size) {
    return field_error(write_range_limit(chip_start, count, data_start, chip_type, data_size));
}

} // namespace tarvello
