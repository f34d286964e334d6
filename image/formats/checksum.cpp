#include "image/formats/checksum.h"

#include <srecord/crc32.h>

#include <cstdio>
#include <numeric>

namespace tarvello {

ImageChecksums image_checksums(const std::uint8_t* data, std::int32_t size) {
    ImageChecksums result;
    if (data == nullptr || size <= 0) {
        // The CRC of nothing is 0, as zlib gives it.
        return result;
    }
    // The ccitt seed (all ones) with the final inversion is the CRC of
    // zip and zlib. The library keeps it in an unsigned long.
    srecord::crc32 crc(srecord::crc32::seed_mode_ccitt);
    crc.nextbuf(data, static_cast<std::size_t>(size));
    result.crc32 = static_cast<std::uint32_t>(crc.get() & 0xFFFFFFFFu);
    const unsigned long sum = std::accumulate(data, data + size, 0ul);
    result.sum16 = static_cast<std::uint16_t>(sum & 0xFFFFu);
    return result;
}

std::string checksum_text(const ImageChecksums& checksums) {
    char text[40];
    std::snprintf(text, sizeof text, "CRC-32 %08X, sum %04X",
                  static_cast<unsigned>(checksums.crc32), static_cast<unsigned>(checksums.sum16));
    return text;
}

} // namespace tarvello
