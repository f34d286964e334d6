/*
 * Picks raw, Intel HEX or S-record handling for loads and saves, and hands the disk work and the
 * record coding to other modules. A load settles `detect` from the path's extension first and from
 * the leading bytes only when the extension is unknown; a save has the extension alone and falls
 * back to raw. Text formats are read whole under their own size limit and then decoded, while raw
 * images are held to 64K. The functions share nothing but constant extension tables, and failures
 * travel back as a status and a reason.
 */
#include "image/formats/image_file.h"

#include "image/formats/intel_hex.h"
#include "image/formats/motorola_srecord.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tarvello {

namespace {

bool blank(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The format the first bytes of a file announce.
ImageFormat format_from_content(const std::vector<std::uint8_t>& bytes) {
    // Leading white space is skipped, so a text file that opens with blank lines is still
    // recognised. An empty or all-blank file counts as raw.
    const auto first = std::find_if_not(bytes.begin(), bytes.end(), blank);
    if (first == bytes.end()) {
        return ImageFormat::raw;
    }
    if (*first == ':') {
        return ImageFormat::intel_hex;
    }
    // `first` is not the end here, so stepping past it is valid, but `next` may be the end and
    // must be tested before it is read. "S1" announces S-records; a lone "S" or "SX" is raw.
    const auto next = first + 1;
    if ((*first == 'S' || *first == 's') && next != bytes.end() && *next >= '0' && *next <= '9') {
        return ImageFormat::motorola_srecord;
    }
    return ImageFormat::raw;
}

LoadResult too_large_raw(std::size_t size) {
    LoadResult result;
    result.status = LoadStatus::too_large;
    result.reason = "the file has " + std::to_string(size) + " bytes";
    return result;
}

// Gives the text after the last dot in lower case: "ROM.HEX" gives "hex". A dot before the last
// slash belongs to a folder, so "/a.b/rom" gives an empty string.
std::string lower_extension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string extension = path.substr(dot + 1);
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char above 0x7F can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

std::string format_name(ImageFormat format) {
    switch (format) {
    case ImageFormat::detect:
        return {};
    case ImageFormat::raw:
        return "Raw binary";
    case ImageFormat::intel_hex:
        return "Intel HEX";
    case ImageFormat::motorola_srecord:
        return "Motorola S-record";
    }
    return {};
}

// Entries must be lower case and without the dot, since format_named_by compares them with the
// output of lower_extension. The lists are static, so the returned reference stays valid.
const std::vector<std::string>& format_extensions(ImageFormat format) {
    static const std::vector<std::string> none;
    static const std::vector<std::string> raw = {"dat", "bin", "rom", "img"};
    static const std::vector<std::string> intel_hex = {"hex", "ihx", "ihex", "mcs"};
    static const std::vector<std::string> srecord = {"s19", "s28", "s37", "srec", "mot", "sx"};
    switch (format) {
    case ImageFormat::detect:
        return none;
    case ImageFormat::raw:
        return raw;
    case ImageFormat::intel_hex:
        return intel_hex;
    case ImageFormat::motorola_srecord:
        return srecord;
    }
    return none;
}

ImageFormat format_named_by(const std::string& path) {
    const std::string extension = lower_extension(path);
    for (const ImageFormat format :
         {ImageFormat::intel_hex, ImageFormat::motorola_srecord, ImageFormat::raw}) {
        if (std::ranges::find(format_extensions(format), extension) !=
            format_extensions(format).end()) {
            return format;
        }
    }
    // Here `detect` means that the name decides nothing; an empty extension ends up here too.
    return ImageFormat::detect;
}

ImageFormat format_for_name(const std::string& path) {
    const ImageFormat named = format_named_by(path);
    return named == ImageFormat::detect ? ImageFormat::raw : named;
}

std::string LoadResult::summary() const {
    if (!ok()) {
        return {};
    }
    if (format == ImageFormat::raw || format == ImageFormat::detect) {
        return "Raw binary, " + std::to_string(bytes.size()) + " bytes";
    }
    std::string text = format_name(format) + ", " + std::to_string(record_count) +
                       (record_count == 1 ? " record" : " records");
    if (last_address >= first_address) {
        // Room for the longest result: 2 characters, two addresses of at most 10 each, 3 bytes for
        // the dash in UTF-8 and the terminator make 26.
        char span[40];
        // An en dash between the two addresses, as a range is written.
        std::snprintf(span, sizeof span, ", 0x%04X\u20130x%04X",
                      static_cast<unsigned>(first_address), static_cast<unsigned>(last_address));
        text += span;
    }
    return text;
}

namespace {

LoadResult load_as(const std::string& path, ImageFormat format, const DataFileIo& io) {
    if (format == ImageFormat::raw) {
        return load_data_file(path, io);
    }
    // `detect` has to read under the text limit as well, because the format is not known until the
    // bytes are in memory.
    LoadResult file = read_regular_file(path, image_text_max_size, io);
    if (file.status == LoadStatus::too_large && format == ImageFormat::detect) {
        // Too long for any text file of a 64K image, and far too long as
        // raw bytes.
        file.reason = "the file has more than " + std::to_string(image_text_max_size) + " bytes";
    }
    if (!file.ok()) {
        return file;
    }
    if (format == ImageFormat::detect) {
        format = format_from_content(file.bytes);
    }
    if (format == ImageFormat::raw) {
        // The read above allowed more than a raw image may have, so a file found to be raw by its
        // content still has to meet the 64K limit.
        if (file.bytes.size() > static_cast<std::size_t>(data_file_max_size)) {
            return too_large_raw(file.bytes.size());
        }
        file.format = ImageFormat::raw;
        return file;
    }
    return format == ImageFormat::intel_hex ? decode_intel_hex(file.bytes)
                                            : decode_motorola_srecord(file.bytes);
}

} // namespace

// An explicit format is used as given. For `detect`, the condition below also assigns `format`:
// "rom.bin" becomes raw and `by_content` is false, while "dump" stays `detect` and `by_content` is
// true.
LoadResult load_image_file(const std::string& path, ImageFormat format, const DataFileIo& io) {
    // A name that says what the file is decides: a ROM whose first byte
    // is 0x3A (LD A,(nn) on a Z80) is still a ROM, and an HTML error page
    // saved as rom.hex is no image at all.
    const bool by_content =
        format == ImageFormat::detect && (format = format_named_by(path)) == ImageFormat::detect;
    LoadResult loaded = load_as(path, format, io);
    // Set after loading because the decoders return a result of their own, and set on failures
    // too, where the caller needs it to offer a raw load.
    loaded.format_from_content = by_content;
    return loaded;
}

// Applies the size limits of a file load to bytes already in memory. `detect` is not resolved
// here: it is handled as raw, whatever the content.
LoadResult decode_image_bytes(std::vector<std::uint8_t> bytes, ImageFormat format) {
    if (format == ImageFormat::intel_hex || format == ImageFormat::motorola_srecord) {
        if (bytes.size() > image_text_max_size) {
            LoadResult result;
            result.status = LoadStatus::too_large;
            result.reason =
                "the file has more than " + std::to_string(image_text_max_size) + " bytes";
            return result;
        }
        return format == ImageFormat::intel_hex ? decode_intel_hex(bytes)
                                                : decode_motorola_srecord(bytes);
    }
    if (bytes.size() > static_cast<std::size_t>(data_file_max_size)) {
        return too_large_raw(bytes.size());
    }
    LoadResult result;
    result.format = ImageFormat::raw;
    result.bytes = std::move(bytes);
    return result;
}

std::vector<std::uint8_t> encode_image_bytes(const std::uint8_t* data, std::int32_t size,
                                             ImageFormat format) {
    if (format == ImageFormat::intel_hex) {
        return encode_intel_hex(data, size);
    }
    if (format == ImageFormat::motorola_srecord) {
        return encode_motorola_srecord(data, size);
    }
    // A negative size yields an empty vector instead of a range that ends before it starts.
    // `detect` also lands here and is copied as raw.
    return std::vector<std::uint8_t>(data, data + std::max(size, 0));
}

SaveResult save_image_file(const std::string& path, const std::uint8_t* data, std::int32_t size,
                           ImageFormat format, const DataFileIo& io, Overwrite overwrite) {
    if (format == ImageFormat::detect) {
        format = format_for_name(path);
    }
    if (format == ImageFormat::raw) {
        return save_data_file(path, data, size, io, overwrite);
    }
    SaveResult result;
    // Checked before encoding, because the encoders get the pointer and size directly and the save
    // below accepts any length. A null pointer is fine for an empty image.
    if (size < 0 || size > data_file_max_size || (size > 0 && data == nullptr)) {
        result.status = SaveStatus::create_error;
        result.reason = "no valid image to save";
        return result;
    }
    const std::vector<std::uint8_t> text = format == ImageFormat::intel_hex
                                               ? encode_intel_hex(data, size)
                                               : encode_motorola_srecord(data, size);
    // The text needs two hex digits per data byte, so a full 65536-byte image gives over 131072
    // characters, more than save_data_file takes.
    return save_file_atomically(path, text.data(), text.size(), io, overwrite);
}

} // namespace tarvello
