#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tarvello {

// The figures people compare EPROM images by: the CRC-32 that zip files and
// ROM dump lists give, the SHA-1 those lists give beside it, and the 16-bit
// sum of all bytes that programmers and data sheets have always shown.
struct ImageChecksums {
    std::uint32_t crc32 = 0;
    std::uint16_t sum16 = 0;
    std::array<std::uint8_t, 20> sha1{};

    bool operator==(const ImageChecksums&) const = default;
};

// The checksums of `size` bytes from `data` (none when size <= 0).
ImageChecksums image_checksums(const std::uint8_t* data, std::int32_t size);

// The SHA-1 in 40 lower-case hex digits, as sha1sum prints it.
std::string sha1_hex(const ImageChecksums& checksums);

// "CRC-32 1C291CA3, SHA-1 da39a3ee...0709, sum 3F00": the CRC and the sum in
// upper-case hex, fixed width; the SHA-1 as sha1_hex.
std::string checksum_text(const ImageChecksums& checksums);

} // namespace tarvello
