#pragma once

#include "image/formats/data_file.h"

#include <cstdint>
#include <cstdio>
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
    // What it was read as.
    ImageFormat format = ImageFormat::raw;
};

// Pipes: "-" or /dev/stdin as the FILE of write, verify and checksum is
// standard input, "-" or /dev/stdout as the FILE of read standard output.
// Their format is --format's, raw binary by default: a stream has no name
// to say it. Any other path is a file, and the file module refuses FIFOs,
// devices and folders as before.
bool names_standard_input(const std::string& path);
bool names_standard_output(const std::string& path);

// The FILE as the messages name it: "standard input", "standard output",
// or the path.
std::string input_words(const std::string& path);
std::string output_words(const std::string& path);

// Loads the file, or all of `in` for standard input.
CliImage load_cli_image(const std::string& path, ImageFormat format, std::FILE* in = stdin);

// Writes the bytes atomically, in `format` or, with detect, in the format
// of the name's extension. Without `replace` nothing that has the name is
// replaced, even when it appeared only while the bytes were written. For
// standard output the bytes go to `out` (raw unless `format` says
// otherwise), and `replace` does not matter: the shell opened it. Empty on
// success, else the reason with the file's name.
std::string save_cli_image(const std::string& path, const std::uint8_t* data, std::int32_t size,
                           ImageFormat format, bool replace, std::FILE* out = stdout);

// "dump.bin exists; give --force to replace it".
std::string exists_words(const std::string& path);

// "CRC-32 1a2b3c4d  SHA-1 <40 hex digits>  sum 7e21" of the bytes, in lower
// case as the crc32 and sha1sum tools print them.
std::string checksum_words(const std::uint8_t* data, std::int32_t size);

} // namespace tarvello
