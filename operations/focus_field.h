#pragma once

#include <cstdint>

namespace tarvello {

// The number field that gets the keyboard focus back when the user closes a
// message about it, so the wrong value can be typed again at once.
enum class FocusField : std::uint8_t {
    none = 0,
    read_start = 1,   // read dialog: start address on the chip
    read_count = 2,   // read dialog: number of bytes
    chip_start = 3,   // write/compare dialog: start address on the chip
    byte_count = 4,   // write/compare dialog: number of bytes
    data_start = 5,   // write/compare dialog: start offset in the image
    find_address = 6, // find dialog: the address
};

} // namespace tarvello
