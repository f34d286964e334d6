/*
 * Moves image bytes between the command line and files or pipes, and words the outcome for
 * messages. Loading and saving each branch on the path: a standard stream goes through the
 * in-memory decoder or encoder, and any other path is handed to the image file module. Failures
 * come back as text, in the error field when loading and as the return value when saving, where an
 * empty string means success. The functions keep no state between calls.
 */
#include "cli/cli_files.h"

#include "image/formats/checksum.h"
#include "image/formats/image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tarvello {

namespace {

// All of a stream, up to one byte more than `most`, so that a stream too
// long for an image is refused as such. Empty on success, else the reason.
std::string read_stream(std::FILE* in, std::size_t most, std::vector<std::uint8_t>& bytes) {
    std::uint8_t chunk[8192];
    // At exactly `most` bytes the loop reads once more, so a stream of just that length ends with
    // a read of 0, while a longer one pushes the size past the limit for the decoder to see.
    while (bytes.size() <= most) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, in);
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short count means end of stream or a read error; ferror below tells them apart.
        if (got < sizeof chunk) {
            break;
        }
    }
    return std::ferror(in) ? std::string(std::strerror(errno)) : std::string();
}

} // namespace

bool names_standard_input(const std::string& path) {
    // Only the exact text counts: "./-" still reaches a file called "-".
    return path == "-" || path == "/dev/stdin";
}

bool names_standard_output(const std::string& path) {
    return path == "-" || path == "/dev/stdout";
}

std::string input_words(const std::string& path) {
    return names_standard_input(path) ? "standard input" : path;
}

std::string output_words(const std::string& path) {
    return names_standard_output(path) ? "standard output" : path;
}

CliImage load_cli_image(const std::string& path, ImageFormat format, std::FILE* in) {
    CliImage image;
    LoadResult loaded;
    if (names_standard_input(path)) {
        // Text formats spend several characters on each data byte, so they get a limit of their
        // own; every other format value uses the binary one.
        const bool text =
            format == ImageFormat::intel_hex || format == ImageFormat::motorola_srecord;
        std::vector<std::uint8_t> bytes;
        errno = 0;
        const std::string error = read_stream(
            in, text ? image_text_max_size : static_cast<std::size_t>(data_file_max_size), bytes);
        if (!error.empty()) {
            image.error = "standard input: " + error;
            return image;
        }
        loaded = decode_image_bytes(std::move(bytes), format);
    } else {
        loaded = load_image_file(path, format);
    }
    if (!loaded.ok()) {
        image.error = input_words(path) + ": " +
                      (loaded.status == LoadStatus::too_large
                           ? "larger than 64K, the largest chip (" + loaded.reason + ")"
                           : loaded.reason);
        // Only a failed parse of a guessed format earns the hint, since reading as raw would not
        // make an oversized file fit.
        if (loaded.format_from_content && loaded.status == LoadStatus::format_error) {
            image.error += " (the name does not say what the file is: give --format raw to take "
                           "its bytes as they are)";
        }
        return image;
    }
    // Taken before the move below, which empties the bytes held in `loaded`.
    image.summary = loaded.summary();
    image.format = loaded.format;
    image.extent = loaded.extent();
    image.bytes = std::move(loaded.bytes);
    return image;
}

std::string save_cli_image(const std::string& path, const std::uint8_t* data, std::int32_t size,
                           ImageFormat format, bool replace, std::FILE* out) {
    if (names_standard_output(path)) {
        const std::vector<std::uint8_t> bytes = encode_image_bytes(data, size, format);
        // Cleared so that an older error is not reported; if it is still 0 after a failure, the
        // text falls back to "write failed". The flush is part of the test because buffered bytes
        // may fail only then.
        errno = 0;
        // A reader that went away (`| head -c 16`) gives EPIPE here, since
        // the program ignores SIGPIPE to release the board first.
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
            std::fflush(out) != 0) {
            return std::string("standard output: ") +
                   (errno != 0 ? std::strerror(errno) : "write failed");
        }
        return {};
    }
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
    // Zero padding keeps the widths fixed: a sum of 0x2a prints as "002a".
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(sums.crc32));
    std::snprintf(sum, sizeof sum, "%04x", static_cast<unsigned>(sums.sum16));
    return std::string("CRC-32 ") + crc + "  SHA-1 " + sha1_hex(sums) + "  sum " + sum;
}

} // namespace tarvello
