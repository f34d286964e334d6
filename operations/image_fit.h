#pragma once

#include "protocol/chip_table.h"

#include <cstdint>
#include <string>

namespace tarvello {

// The line the write dialog shows about how the image fits the chip, before
// anything is programmed: "The image is 32768 bytes; a 2764 holds 8192." when
// the image is larger than the chip; when it is smaller, how many bytes will
// be written (`count`, the dialog's number of bytes) and that the rest of
// the chip stays as it is.
std::string image_fit_note(std::int32_t image_size, ChipType chip, std::int32_t count);

} // namespace tarvello
