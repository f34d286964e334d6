/*
 * Takes one chip's bytes out of a wide-bus image and puts them back. The lane functions divide and
 * index by an Interleave without checking it, so its values must keep the limits parse_interleave
 * enforces. lane_size sets the length for both lane_bytes and lane_extent, so their indexes match.
 */
#include "operations/interleave.h"

#include <algorithm>
#include <charconv>

namespace tarvello {

std::optional<Interleave> parse_interleave(std::string_view text, std::string& error) {
    const auto colon = text.find(':');
    const auto number = [](std::string_view digits, std::int32_t& value) {
        const auto* end = digits.data() + digits.size();
        const auto [at, ec] = std::from_chars(digits.data(), end, value);
        // from_chars stops at the first character it can't use, so reaching the end is what
        // refuses "2x". It does accept a minus sign, which is why the lane is tested against 0
        // below.
        return !digits.empty() && ec == std::errc() && at == end;
    };
    Interleave interleave;
    if (colon == std::string_view::npos || !number(text.substr(0, colon), interleave.ways) ||
        !number(text.substr(colon + 1), interleave.lane)) {
        error = "'" + std::string(text) + "' is not N:K (2:0 the even chip, 2:1 the odd one)";
        return std::nullopt;
    }
    if (interleave.ways != 1 && interleave.ways != 2 && interleave.ways != 4) {
        error = "'" + std::string(text) + "': N is the chips side by side, 1, 2 or 4";
        return std::nullopt;
    }
    if (interleave.lane < 0 || interleave.lane >= interleave.ways) {
        error = "'" + std::string(text) + "': K is the chip's byte of every " +
                std::to_string(interleave.ways) + ", 0 to " + std::to_string(interleave.ways - 1);
        return std::nullopt;
    }
    return interleave;
}

std::int32_t lane_size(std::int32_t image_size, Interleave interleave) {
    if (image_size <= interleave.lane) {
        return 0;
    }
    // Rounds up so that a last, incomplete group counts if it reaches the lane. An image of 5
    // bytes with 2 ways gives lane 0 three bytes (0, 2, 4) and lane 1 two (1, 3).
    return (image_size - interleave.lane + interleave.ways - 1) / interleave.ways;
}

std::vector<std::uint8_t> lane_bytes(const std::uint8_t* image, std::int32_t image_size,
                                     Interleave interleave) {
    std::vector<std::uint8_t> lane(static_cast<std::size_t>(lane_size(image_size, interleave)));
    for (std::size_t i = 0; i < lane.size(); ++i) {
        lane[i] = image[interleave.image_offset(static_cast<std::int64_t>(i))];
    }
    return lane;
}

DataExtent lane_extent(const DataExtent& extent, std::int32_t image_size, Interleave interleave) {
    if (interleave.every_byte()) {
        return extent;
    }
    const std::int32_t size = lane_size(image_size, interleave);
    std::vector<bool> filled(static_cast<std::size_t>(size));
    for (std::int32_t i = 0; i < size; ++i) {
        filled[static_cast<std::size_t>(i)] =
            extent.holds(static_cast<std::int32_t>(interleave.image_offset(i)));
    }
    // A lane whose every byte is data comes out as the whole lane, as a raw
    // image's does.
    return DataExtent::of(std::move(filled));
}

void put_lane(std::vector<std::uint8_t>& image, std::int32_t lane_start, const std::uint8_t* bytes,
              std::int32_t count, Interleave interleave) {
    // The end of the last whole group, whichever lane is written: lane_start 2 and count 3 with 2
    // ways need 10 bytes. A longer image keeps its tail, since the size only ever grows.
    const auto end = static_cast<std::size_t>(std::int64_t{lane_start + count} * interleave.ways);
    if (image.size() < end) {
        image.resize(end, 0xFF);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        image[static_cast<std::size_t>(interleave.image_offset(lane_start + i))] = bytes[i];
    }
}

} // namespace tarvello
