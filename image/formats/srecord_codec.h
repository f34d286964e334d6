#pragma once

#include "image/formats/data_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvello {

// The one place that talks to the SRecord library: Intel HEX and S-record
// text to an image and back. Used by image_file.cpp only.

// Parses `text` as `format` (intel_hex or motorola_srecord) into an image:
// a result with status ok and the bytes, or format_error / io_error and a
// reason such as "line 7: checksum mismatch (FF != 00)".
LoadResult decode_records(const std::vector<std::uint8_t>& text, ImageFormat format);

struct EncodedRecords {
    std::vector<std::uint8_t> text; // the whole file
    std::string error;              // empty when it worked
};

// The file text of `size` bytes from `data` in `format`.
EncodedRecords encode_records(const std::uint8_t* data, std::int32_t size, ImageFormat format);

} // namespace tarvello
