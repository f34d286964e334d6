#include "operations/dialog_checks.h"

namespace tarvello {

namespace {

// The checks work in 64 bits so that no bound (size - start, data_size - 1)
// can overflow, whatever the fields and the chip type hold.
constexpr std::int64_t size_of(ChipType chip_type) {
    return chip_size(chip_type);
}

constexpr bool in_range(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value <= high;
}

} // namespace

std::optional<FieldError> check_read_fields(std::int32_t start, std::int32_t count,
                                            ChipType chip_type) {
    const std::int64_t size = size_of(chip_type);
    if (!in_range(start, 0, size - 1)) {
        return FieldError{"Invalid Start address", FocusField::read_start};
    }
    if (!in_range(count, 1, size - start)) {
        return FieldError{"Invalid number of bytes", FocusField::read_count};
    }
    return std::nullopt;
}

std::optional<FieldError> check_write_fields(std::int32_t chip_start, std::int32_t count,
                                             std::int32_t data_start, ChipType chip_type,
                                             std::int32_t data_size) {
    const std::int64_t size = size_of(chip_type);
    if (!in_range(chip_start, 0, size - 1)) {
        return FieldError{"Start address EPROM invalid", FocusField::chip_start};
    }
    if (!in_range(data_start, 0, static_cast<std::int64_t>(data_size) - 1)) {
        return FieldError{"Start address DATA invalid", FocusField::data_start};
    }
    if (count < 1 || count > size - chip_start ||
        count > static_cast<std::int64_t>(data_size) - data_start) {
        return FieldError{"Number of BYTES invalid", FocusField::byte_count};
    }
    return std::nullopt;
}

} // namespace tarvello
