#pragma once

#include "image/formats/data_file.h"

#include <cstdint>
#include <vector>

namespace tarvello {

// Intel HEX, the text form most EPROM programmers and assemblers exchange
// images in. Each line is one record, ':' and then hexadecimal bytes:
// length, a 16-bit address, the record type, the data and a checksum that
// makes all the bytes add up to 0. The types read are 00 data, 01 end of
// file, 02 extended segment address (a paragraph number, times 16, added
// to the addresses after it), 03 start segment address, 04 extended linear
// address (the upper 16 bits of the addresses after it) and 05 start
// linear address; the start addresses say where a processor would begin
// and mean nothing to an EPROM, so they are checked and passed over.

// The image the records of `text` give, or a format_error whose reason
// names the line and the fault ("line 7: checksum is F1, the record's bytes
// give F2"). A file with data must end with an end-of-file record, and
// nothing but blank lines may follow it; a file without any record is an
// image of 0 bytes.
LoadResult decode_intel_hex(const std::vector<std::uint8_t>& text);

// The Intel HEX text of `size` bytes (0 to 65536) from `data`: records of
// 16 data bytes from address 0, no extended address records (16-bit
// addresses reach every cell of a 27512), the end-of-file record, LF line
// ends.
std::vector<std::uint8_t> encode_intel_hex(const std::uint8_t* data, std::int32_t size);

} // namespace tarvello
