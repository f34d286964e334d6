/*
 * Words the write and compare dialogs' remarks on how an image and its data fit a chip, and picks
 * the DATA start to offer. The texts build on DataExtent, whose ranges include their last address,
 * and range_data sorts a chosen range into holding none or part of the data.
 */
#include "operations/image_fit.h"

#include "operations/chip_messages.h"

namespace tarvello {

std::string image_fit_note(std::int32_t image_size, ChipType chip, std::int32_t count) {
    const std::int32_t holds = chip_size(chip);
    const std::string name(chip_name(chip));
    if (image_size > holds) {
        return "The image is " + std::to_string(image_size) + " bytes; a " + name + " holds " +
               std::to_string(holds) + ".";
    }
    if (image_size < holds) {
        // Bytes of an EPROM can only be programmed from 1 to 0, so what is
        // not written keeps whatever the chip held: erased or old data.
        return std::to_string(count) + (count == 1 ? " byte" : " bytes") +
               " will be written; the rest of the " + name + " is left as it is.";
    }
    return "The image is " + std::to_string(image_size) + " bytes, as much as a " + name +
           " holds.";
}

namespace {

// An en dash between the two addresses, as a range is written.
std::string span(std::int32_t first, std::int32_t last) {
    return hex_address(first) + "\u2013" + hex_address(last);
}

} // namespace

std::int32_t proposed_data_start(const DataExtent& extent, ChipType chip) {
    return extent.window_start(chip_size(chip)).value_or(0);
}

// Differs from the proposal only when no window holds all the data. For an 8192-byte chip and data
// at $1000 to $4FFF, the proposal is 0 but this gives $1000, where data is sure to be found.
std::int32_t data_way_out(const DataExtent& extent, ChipType chip) {
    return extent.window_start(chip_size(chip)).value_or(extent.first());
}

std::string data_extent_text(const DataExtent& extent) {
    return extent.empty() ? "Data: none" : "Data: " + span(extent.first(), extent.last());
}

std::optional<std::string> no_data_refusal(const DataExtent& extent, ChipType chip,
                                           std::int32_t data_start, std::int32_t count) {
    if (range_data(extent, data_start, count).holds != RangeData::Holds::none) {
        return std::nullopt;
    }
    std::string text =
        "The range " + span(data_start, data_start + count - 1) + " of the image holds no data";
    // An empty extent has no data address to point to, so the advice below is left off.
    if (extent.empty()) {
        return text + ".";
    }
    const std::int32_t way = data_way_out(extent, chip);
    return text + "; its data lies at " + span(extent.first(), extent.last()) +
           ": use DATA start " + hex_address(way) + " (" + std::to_string(way) + ")";
}

std::string left_out_note(const DataExtent& extent, std::int32_t data_start, std::int32_t count) {
    const RangeData data = range_data(extent, data_start, count);
    if (data.holds != RangeData::Holds::part) {
        return {};
    }
    std::string parts;
    // A last address below the first means that nothing is left out on that side. Either side may
    // be missing, hence the test before " and ".
    if (data.below_last >= data.below_first) {
        parts = span(data.below_first, data.below_last);
    }
    if (data.above_last >= data.above_first) {
        parts += (parts.empty() ? "" : " and ") + span(data.above_first, data.above_last);
    }
    return "The image's data at " + parts + " is left out.";
}

} // namespace tarvello
