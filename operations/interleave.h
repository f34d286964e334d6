#pragma once

#include "image/data_extent.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello {

// The chips of a wider bus side by side: a 68000 board holds its ROM in an
// even and an odd chip (byte 0 of every 2 in one, byte 1 in the other), a
// 32-bit one in four. The image is the bus's view, and one chip holds
// byte `lane` of every `ways` bytes of it; the chip's byte i is the image's
// byte ways * i + lane. A write or compare of one chip works on those
// bytes as if they were the whole image (the "lane"): the data start, the
// count and every check of the data apply to them, as to the file
// `srec_cat IMAGE -split ways lane 1` makes.
struct Interleave {
    std::int32_t ways = 1; // 1 (every byte), 2 or 4
    std::int32_t lane = 0; // 0 .. ways - 1

    bool every_byte() const { return ways == 1; }
    // The image offset of the lane's byte i.
    std::int64_t image_offset(std::int64_t i) const { return i * ways + lane; }

    bool operator==(const Interleave&) const = default;
};

// "2:1" as the command line writes it: N:K with N 1, 2 or 4 and K below N.
// Nothing, with the reason in `error`, for anything else.
std::optional<Interleave> parse_interleave(std::string_view text, std::string& error);

// The lane's bytes of an image of `image_size` bytes: image_size / ways,
// one more when the image ends inside a group of `ways` past the lane.
std::int32_t lane_size(std::int32_t image_size, Interleave interleave);

// The lane's bytes.
std::vector<std::uint8_t> lane_bytes(const std::uint8_t* image, std::int32_t image_size,
                                     Interleave interleave);

// Where the lane's data lies: its byte i holds data when the image's byte
// ways * i + lane does.
DataExtent lane_extent(const DataExtent& extent, std::int32_t image_size, Interleave interleave);

// Puts `count` bytes as the lane's bytes from lane_start on into `image`,
// which grows (with 0xFF, an erased cell) to hold the whole groups of
// `ways` bytes they fall in; the image's other bytes stay. The caller
// keeps the result within an image's 64K.
void put_lane(std::vector<std::uint8_t>& image, std::int32_t lane_start, const std::uint8_t* bytes,
              std::int32_t count, Interleave interleave);

} // namespace tarvello
