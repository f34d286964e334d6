#include "cli/cli_files.h"

#include "image/formats/checksum.h"
#include "image/formats/image_file.h"

#include <cstdio>

namespace tarvello {

CliImage load_cli_image(const std::string& path, ImageFormat format) {
    CliImage image;
    LoadResult loaded = load_image_file(path, format);
    if (!loaded.ok()) {
        image.error = path + ": " +
                      (loaded.status == LoadStatus::too_large
                           ? "larger than 64K, the largest chip (" + loaded.reason + ")"
                           : loaded.reason);
        if (loaded.format_from_content && loaded.status == LoadStatus::format_error) {
            image.error += " (the name does not say what the file is: give --format raw to take "
                           "its bytes as they are)";
        }
        return image;
    }
    image.summary = loaded.summary();
    image.extent = loaded.extent();
    image.bytes = std::move(loaded.bytes);
    return image;
}

std::string save_cli_image(const std::string& path, const std::uint8_t* data, std::int32_t size,
                           ImageFormat format, bool replace) {
    const SaveResult saved = save_image_file(path, data, size, format, DataFileIo::system(),
                                             replace ? Overwrite::allowed : Overwrite::never);
    if (saved.status == SaveStatus::exists) {
        return exists_words(path);
    }
    return saved.ok() ? std::string() : path + ": " + saved.reason;
}

std::string exists_words(const std::string& path) {
    return path + " exists; give --force to replace it";
}

std::string checksum_words(const std::uint8_t* data, std::int32_t size) {
    const ImageChecksums sums = image_checksums(data, size);
    char crc[16];
    char sum[8];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(sums.crc32));
    std::snprintf(sum, sizeof sum, "%04x", static_cast<unsigned>(sums.sum16));
    return std::string("CRC-32 ") + crc + "  SHA-1 " + sha1_hex(sums) + "  sum " + sum;
}

} // namespace tarvello
