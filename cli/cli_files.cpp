#include "cli/cli_files.h"

#include "buffer/data_file.h"

#include <array>
#include <cstdio>

namespace tarvello {

namespace {

std::uint32_t crc32_of(const std::uint8_t* data, std::int32_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::int32_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

} // namespace

CliImage load_cli_image(const std::string& path, CliFormat format) {
    CliImage image;
    if (format == CliFormat::ihex || format == CliFormat::srec) {
        image.error = path + ": only raw binary files can be read";
        return image;
    }
    LoadResult loaded = load_data_file(path);
    if (!loaded.ok()) {
        image.error = loaded.status == LoadStatus::too_large
                          ? path + ": larger than 64K, the largest chip"
                          : path + ": " + loaded.reason;
        return image;
    }
    image.bytes = std::move(loaded.bytes);
    image.format = "raw binary";
    return image;
}

std::string save_cli_image(const std::string& path, const std::uint8_t* data, std::int32_t size,
                           CliFormat format) {
    if (format == CliFormat::ihex || format == CliFormat::srec) {
        return path + ": only raw binary files can be written";
    }
    const SaveResult saved = save_data_file(path, data, size);
    return saved.ok() ? std::string() : path + ": " + saved.reason;
}

std::string checksum_words(const std::uint8_t* data, std::int32_t size) {
    std::uint16_t sum = 0;
    for (std::int32_t i = 0; i < size; ++i) {
        sum = static_cast<std::uint16_t>(sum + data[i]);
    }
    char text[48];
    std::snprintf(text, sizeof text, "CRC-32 %08x  sum %04x",
                  static_cast<unsigned>(crc32_of(data, size)), static_cast<unsigned>(sum));
    return text;
}

} // namespace tarvello
