#pragma once

#include "image/formats/data_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvello {

// Image files as EPROM images are exchanged: raw binary, Intel HEX and
// Motorola S-record. This is what the windows and the command line call to
// load and save an image; they see bytes, a size and an error text, never
// the records. The HEX and S-record text is read and written by the codecs
// beside this file (intel_hex.h, motorola_srecord.h).
//
// Loading a HEX or S-record file gives the bytes at the addresses its data
// records name, from address 0 up to the highest one; bytes that no record
// covers are 0xFF, the erased state of an EPROM cell. A file with data above
// 0xFFFF, with two records that give one address different bytes, or that
// does not parse is refused with the reason and its line; a refused load
// returns no bytes, so the caller keeps the old image.

// Longest HEX or S-record file read: even with one data byte a record a
// 64K image takes well under this.
inline constexpr std::size_t image_text_max_size = 4 * 1024 * 1024;

// Loads `path` in `format`. With ImageFormat::detect the content decides:
// a file whose first non-blank byte is ':' is Intel HEX, one that starts
// with S0..S9 is an S-record file, anything else is raw binary. A file that
// looks like HEX or S-record but does not parse is refused, never taken as
// raw; only ImageFormat::raw loads any file as its bytes.
LoadResult load_image_file(const std::string& path, ImageFormat format = ImageFormat::detect,
                           const DataFileIo& io = DataFileIo::system());

// Saves `size` bytes (0 to 65536) from `data` to `path` in `format`,
// atomically as save_data_file does, and with Overwrite::never replaces
// nothing as it does. With ImageFormat::detect the format follows the
// name's extension (format_for_name). Intel HEX gets 16 data bytes a record
// and an end record; S-record an S0 header naming the program, S1 records
// of 16 bytes and an S9 end.
SaveResult save_image_file(const std::string& path, const std::uint8_t* data, std::int32_t size,
                           ImageFormat format, const DataFileIo& io = DataFileIo::system(),
                           Overwrite overwrite = Overwrite::allowed);

// The extensions files of `format` have, in lower case without the dot, the
// usual one first: dat bin rom (raw), hex ihx (Intel HEX), s19 s28 s37 srec
// mot (S-record); none for detect. The file dialogs' filters list them.
const std::vector<std::string>& format_extensions(ImageFormat format);

// The format a file name's extension stands for: one of Intel HEX's or the
// S-record extensions above gives that format; anything else (.dat .bin
// .rom, no extension) is raw binary. Case does not matter.
ImageFormat format_for_name(const std::string& path);

// "Raw binary", "Intel HEX", "Motorola S-record"; "" for detect.
std::string format_name(ImageFormat format);

} // namespace tarvello
