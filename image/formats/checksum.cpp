#include "image/formats/checksum.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>

namespace tarvello {

namespace {

// The CRC-32 of zip and zlib: polynomial 0x04C11DB7 taken bit-reversed
// (0xEDB88320, low bit first), all-ones seed, the result inverted. The
// table holds the CRC of each byte value, so a byte takes one step.
constexpr std::array<std::uint32_t, 256> crc32_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t value = 0; value < 256; ++value) {
        std::uint32_t crc = value;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
        table[value] = crc;
    }
    return table;
}();

std::uint32_t crc32_of(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc = crc32_table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

// Qt's SHA-1, so the digest is not ours to get wrong.
std::array<std::uint8_t, 20> sha1_of(const std::uint8_t* data, std::int32_t size) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (data != nullptr && size > 0) {
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(data), size));
    }
    const QByteArray digest = hash.result();
    std::array<std::uint8_t, 20> out{};
    std::copy_n(reinterpret_cast<const std::uint8_t*>(digest.constData()),
                std::min<qsizetype>(digest.size(), 20), out.begin());
    return out;
}

} // namespace

ImageChecksums image_checksums(const std::uint8_t* data, std::int32_t size) {
    ImageChecksums result;
    // The SHA-1 of nothing is da39a3ee...0709, as sha1sum gives it.
    result.sha1 = sha1_of(data, size);
    if (data == nullptr || size <= 0) {
        // The CRC of nothing is 0, as zlib gives it.
        return result;
    }
    result.crc32 = crc32_of(data, static_cast<std::size_t>(size));
    const unsigned long sum = std::accumulate(data, data + size, 0ul);
    result.sum16 = static_cast<std::uint16_t>(sum & 0xFFFFu);
    return result;
}

std::string sha1_hex(const ImageChecksums& checksums) {
    std::string text;
    for (const std::uint8_t byte : checksums.sha1) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(byte));
        text += digits;
    }
    return text;
}

std::string checksum_text(const ImageChecksums& checksums) {
    char crc[16];
    char sum[8];
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(checksums.crc32));
    std::snprintf(sum, sizeof sum, "%04X", static_cast<unsigned>(checksums.sum16));
    return std::string("CRC-32 ") + crc + ", SHA-1 " + sha1_hex(checksums) + ", sum " + sum;
}

} // namespace tarvello
