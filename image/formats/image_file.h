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

// Loads `path` in `format`. With ImageFormat::detect the name decides
// first (format_named_by): a file named as HEX or S-record that does not
// parse is refused with its line and reason, never taken as raw, and a
// raw-named file is raw whatever its first bytes. Only a name that says
// nothing is sniffed: a file whose first non-blank byte is ':' is Intel HEX,
// one that starts with S0..S9 is an S-record file, anything else is raw
// binary; the result then has format_from_content set. ImageFormat::raw
// loads any file as its bytes.
LoadResult load_image_file(const std::string& path, ImageFormat format = ImageFormat::detect,
                           const DataFileIo& io = DataFileIo::system());

// The image in `bytes` that came from no file (standard input), as
// load_image_file takes a file's content: raw (detect is taken as raw,
// there being no name to say otherwise), Intel HEX or S-record, with the
// same limits and refusals.
LoadResult decode_image_bytes(std::vector<std::uint8_t> bytes, ImageFormat format);

// The content a file of `format` (detect: raw) holding the image gets, for
// a save that goes to no file (standard output).
std::vector<std::uint8_t> encode_image_bytes(const std::uint8_t* data, std::int32_t size,
                                             ImageFormat format);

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
// usual one first: dat bin rom img (raw), hex ihx ihex mcs (Intel HEX), s19
// s28 s37 srec mot sx (S-record); none for detect. The file dialogs' filters list them.
const std::vector<std::string>& format_extensions(ImageFormat format);

// The format a file name's extension stands for, from the lists above;
// detect for no extension or an unknown one. Case does not matter.
ImageFormat format_named_by(const std::string& path);

// The format a saved file takes from its name: format_named_by, and raw
// binary where the name says nothing.
ImageFormat format_for_name(const std::string& path);

// "Raw binary", "Intel HEX", "Motorola S-record"; "" for detect.
std::string format_name(ImageFormat format);

} // namespace tarvello
