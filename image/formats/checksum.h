#pragma once

#include <cstdint>
#include <string>

namespace tarvello {

// The two figures people compare EPROM images by: the CRC-32 that zip files
// and ROM dump lists give, and the 16-bit sum of all bytes that programmers
// have always shown.
struct ImageChecksums {
    std::uint32_t crc32 = 0;
    std::uint16_t sum16 = 0;

    bool operator==(const ImageChecksums&) const = default;
};

// The checksums of `size` bytes from `data` (none when size <= 0).
ImageChecksums image_checksums(const std::uint8_t* data, std::int32_t size);

// "CRC-32 1C291CA3, sum 3F00": both in upper-case hex, fixed width.
std::string checksum_text(const ImageChecksums& checksums);

} // namespace tarvello
