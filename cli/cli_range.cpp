/*
 * Fills in the options a command left out, has the limit check judge the result and turns a broken
 * limit into words. Reading needs only the chip. Writing first picks where in the image to start,
 * since the default count is what the image holds from there. A range within the limits is then
 * compared with the file's data: one without data is refused, one that covers part of it passes
 * with the rest named in left_out.
 */
#include "cli/cli_range.h"

#include "cli/cli_text.h"
#include "operations/dialog_checks.h"
#include "operations/image_fit.h"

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
        // An upper limit below the lower one leaves no valid offset, so there is no range to
        // quote.
        if (limit.high < limit.low) {
            return file + " holds no data";
        }
        // The limit is the last valid offset, hence the plus one: 8191 reads as 8192 bytes,
        // offsets 0 to 0x1FFF.
        return "--offset " + given(arguments.offset) + ": " + file + " holds " +
               std::to_string(limit.high + 1) + " bytes (offsets 0 to " +
               cli_hex_address(limit.high) + ")";
    default:
        break;
    }
    const std::string count = "--count " + (arguments.count ? arguments.count->text : "");
    // Tested before the bound is looked at: a count of 0 is too small, and naming the room left
    // would mislead.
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

// "0x0000-0x1FFF": count bytes from first.
std::string span(std::int32_t first, std::int32_t count) {
    return cli_hex_address(first) + "-" + cli_hex_address(first + count - 1);
}

std::string no_data_words(const CliRange& range, const DataExtent& extent, ChipType chip,
                          const std::string& file) {
    std::string text =
        "the range " + span(range.data_start, range.count) + " of " + file + " holds no data";
    // An empty extent has no first or last address to name and no offset to suggest.
    if (!extent.empty()) {
        text += "; its data lies at " + cli_hex_address(extent.first()) + "-" +
                cli_hex_address(extent.last()) + ": give --offset " +
                cli_hex_address(data_way_out(extent, chip));
    }
    return text;
}

std::int32_t value_or(const std::optional<CliNumber>& number, std::int32_t fallback) {
    return number ? number->value : fallback;
}

// A default count that the checks then see like a typed one; clamped so a
// start far outside the chip cannot make it wrap.
std::int32_t room(std::int64_t end, std::int64_t from) {
    // Subtracted in 64 bits and floored at 0: a chip end of 8192 and a start of 9000 give -808, so
    // 0.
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
        // The file name stays empty because a read involves no file.
        range.error = limit_text(*limit, arguments, chip, {});
    }
    return range;
}

CliRange write_range(const CliArguments& arguments, ChipType chip, std::int32_t data_size,
                     const DataExtent& extent, const std::string& file) {
    CliRange range;
    range.chip_start = value_or(arguments.start, 0);
    const std::int32_t proposed = proposed_data_start(extent, chip);
    range.data_start = value_or(arguments.offset, proposed);
    // Set only when the default moved the start; a proposal of 0 is the plain default and needs no
    // mention.
    range.data_start_proposed = !arguments.offset && proposed != 0;
    // Kept apart from range.count, which may be narrowed or typed, because the refusal below
    // quotes it. A 65536-byte image from 0xE000 leaves 8192.
    const std::int32_t image_room = room(data_size, range.data_start);
    range.count = value_or(arguments.count, image_room);
    if (const auto limit =
            write_range_limit(range.chip_start, range.count, range.data_start, chip, data_size)) {
        // Only a default count comes here; a typed one gets the plain limit text. Take a
        // 32768-byte image with data only at 0x4000-0x7FFF and an 8192-byte chip: the start stays
        // 0, and the 8192 bytes that fit are all fill, so advising --count would be no help.
        if (!arguments.count && limit->field == FocusField::byte_count &&
            range_data(extent, range.data_start, static_cast<std::int32_t>(limit->high)).holds ==
                RangeData::Holds::none) {
            // --count would only write the fill: name the way that works.
            range.count = static_cast<std::int32_t>(limit->high);
            // With the count cut to what fits, the message names 0x0000-0x1FFF in that example,
            // not the whole image.
            range.error = no_data_words(range, extent, chip, file);
        } else if (!arguments.count && limit->field == FocusField::byte_count) {
            range.error = file + ": " + std::to_string(image_room) + " bytes from --offset " +
                          given(arguments.offset) + ", but a " + std::string(chip_name(chip)) +
                          " holds " + std::to_string(limit->high) + " from --start " +
                          given(arguments.start) + "; give --count to use part of it";
        } else {
            range.error = limit_text(*limit, arguments, chip, file);
        }
        // A refused range returns before left_out is worked out, so that field is filled only for
        // an accepted one.
        return range;
    }
    const RangeData data = range_data(extent, range.data_start, range.count);
    if (data.holds == RangeData::Holds::none) {
        range.error = no_data_words(range, extent, chip, file);
    } else if (data.holds == RangeData::Holds::part && !(extent == DataExtent::whole(data_size))) {
        // A last address below the first means nothing is left out on that side. Data at
        // 0x0000-0x3FFF with the range 0x1000-0x1FFF gives "0x0000-0x0FFF and 0x2000-0x3FFF". A
        // file whose data spans it from end to end never gets here.
        if (data.below_last >= data.below_first) {
            range.left_out =
                cli_hex_address(data.below_first) + "-" + cli_hex_address(data.below_last);
        }
        if (data.above_last >= data.above_first) {
            range.left_out += (range.left_out.empty() ? "" : " and ") +
                              cli_hex_address(data.above_first) + "-" +
                              cli_hex_address(data.above_last);
        }
    }
    return range;
}

} // namespace tarvello
