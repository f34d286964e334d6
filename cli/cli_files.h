#pragma once

#include "cli/cli_arguments.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvello {

// The image files of the command line, through the program's file module.

struct CliImage {
    std::vector<std::uint8_t> bytes;
    std::string error;  // "dump.hex: line 7: checksum mismatch"; empty when loaded
    std::string format; // "raw binary", ...
};

CliImage load_cli_image(const std::string& path, CliFormat format);

// Writes the bytes atomically; empty on success, else the reason with the
// file's name.
std::string save_cli_image(const std::string& path, const std::uint8_t* data, std::int32_t size,
                           CliFormat format);

// "CRC-32 1a2b3c4d  sum 7e21" of the bytes, as ROM lists and the crc32 tool
// print them.
std::string checksum_words(const std::uint8_t* data, std::int32_t size);

} // namespace tarvello
