#pragma once

#include "image/formats/data_file.h"

#include <cstdint>
#include <vector>

namespace tarvello {

// Motorola S-records, the other text form EPROM images travel in. Each
// line is one record: 'S', a type digit, then hexadecimal bytes: a length
// (the bytes after it), an address, the data and a checksum, the ones'
// complement of the sum of the bytes before it. The types read are S0
// header (a name, first if at all), S1, S2 and S3 data with 16-, 24- and
// 32-bit addresses, S5 and S6 counts of the data records before them, and
// S7, S8 and S9 start addresses that end the file (for S3, S2 and S1
// files; the start address means nothing to an EPROM).

// The image the records of `text` give, or a format_error whose reason
// names the line and the fault ("line 7: checksum is F1, the record's bytes
// give F2"). A header, count records and an end record are all optional;
// after an end record only blank lines may follow; a file without data is
// an image of 0 bytes.
LoadResult decode_motorola_srecord(const std::vector<std::uint8_t>& text);

// The S-record text of `size` bytes (0 to 65536) from `data`: an S0 header
// naming the program, S1 records of 16 data bytes from address 0, no count
// record (some old loaders choke on S5), an S9 end with start address 0,
// LF line ends.
std::vector<std::uint8_t> encode_motorola_srecord(const std::uint8_t* data, std::int32_t size);

} // namespace tarvello
