#include "cli/cli_range.h"

#include "cli/cli_text.h"
#include "operations/dialog_checks.h"

#include <cstdio>
#include <limits>

namespace tarvello {

namespace {

std::string given(const std::optional<CliNumber>& number) {
    return number ? number->text : std::string("0");
}

// The words for a limit the dialogs' check found broken.
std::string limit_text(const RangeLimit& limit, const CliArguments& arguments, ChipType chip,
                       const std::string& file) {
    const std::string chip_text = "a " + std::string(chip_name(chip));
    switch (limit.field) {
    case FocusField::read_start:
    case FocusField::chip_start:
        return "--start " + given(arguments.start) + ": " + chip_text + " has addresses 0 to " +
               cli_hex_address(limit.high);
    case FocusField::data_start:
        if (limit.high < limit.low) {
            return file + " holds no data";
        }
        return "--offset " + given(arguments.offset) + ": " + file + " holds " +
               std::to_string(limit.high + 1) + " bytes (offsets 0 to " +
               cli_hex_address(limit.high) + ")";
    default:
        break;
    }
    const std::string count = "--count " + (arguments.count ? arguments.count->text : "");
    if (arguments.count && arguments.count->value < 1) {
        return count + ": at least 1 byte";
    }
    if (limit.bound == RangeLimit::Bound::chip) {
        return count + ": " + chip_text + " holds " + std::to_string(limit.high) +
               " bytes from --start " + given(arguments.start);
    }
    return count + ": " + file + " holds " + std::to_string(limit.high) + " bytes from --offset " +
           given(arguments.offset);
}

std::int32_t value_or(const std::optional<CliNumber>& number, std::int32_t fallback) {
    return number ? number->value : fallback;
}

// A default count that the checks then see like a typed one; clamped so a
// start far outside the chip cannot make it wrap.
std::int32_t room(std::int64_t end, std::int64_t from) {
    const std::int64_t left = end - from;
    return left < 0 ? 0
                    : static_cast<std::int32_t>(
                          std::min<std::int64_t>(left, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

CliRange read_range(const CliArguments& arguments, ChipType chip) {
    CliRange range;
    range.chip_start = value_or(arguments.start, 0);
    range.count = value_or(arguments.count, room(chip_size(chip), range.chip_start));
    if (const auto limit = read_range_limit(range.chip_start, range.count, chip)) {
        range.error = limit_text(*limit, arguments, chip, {});
    }
    return range;
}

CliRange write_range(const CliArguments& arguments, ChipType chip, std::int32_t data_size,
                     const std::string& file) {
    CliRange range;
    range.chip_start = value_or(arguments.start, 0);
    range.data_start = value_or(arguments.offset, 0);
    const std::int32_t image_room = room(data_size, range.data_start);
    range.count = value_or(arguments.count, image_room);
    if (const auto limit =
            write_range_limit(range.chip_start, range.count, range.data_start, chip, data_size)) {
        if (!arguments.count && limit->field == FocusField::byte_count) {
            range.error = file + ": " + std::to_string(image_room) + " bytes from --offset " +
                          given(arguments.offset) + ", but a " + std::string(chip_name(chip)) +
                          " holds " + std::to_string(limit->high) + " from --start " +
                          given(arguments.start) + "; give --count to use part of it";
        } else {
            range.error = limit_text(*limit, arguments, chip, file);
        }
    }
    return range;
}

} // namespace tarvello
