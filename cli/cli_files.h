#pragma once

#include "image/formats/data_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvello {

// The image files of the command line, through the program's file module
// (raw binary, Intel HEX, Motorola S-record).

struct CliImage {
    std::vector<std::uint8_t> bytes;
    // "rom.hex: line 7: checksum is F1, the record's bytes give F2"; empty
    // when loaded.
    std::string error;
    // "Intel HEX, 3 records, 0x0000-0x1FFF", for --verbose.
    std::string summary;
    // Where the file's data lies: a raw file's every byte, a HEX file's records.
    DataExtent extent;
};

CliImage load_cli_image(const std::string& path, ImageFormat format);

// Writes the bytes atomically, in `format` or, with detect, in the format
// of the name's extension. Without `replace` nothing that has the name is
// replaced, even when it appeared only while the bytes were written. Empty
// on success, else the reason with the file's name.
std::string save_cli_image(const std::string& path, const std::uint8_t* data, std::int32_t size,
                           ImageFormat format, bool replace);

// "dump.bin exists; give --force to replace it".
std::string exists_words(const std::string& path);

// "CRC-32 1a2b3c4d  SHA-1 <40 hex digits>  sum 7e21" of the bytes, in lower
// case as the crc32 and sha1sum tools print them.
std::string checksum_words(const std::uint8_t* data, std::int32_t size);

} // namespace tarvello
