#pragma once

#include "image/formats/data_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvello {

// The image that the data records of a HEX or S-record file build, record
// by record, with the rules both formats share: nothing at or above 64K,
// no address given two different bytes, and 0xFF, the erased state of an
// EPROM cell, wherever no record gives a byte.
class RecordImage {
public:
    RecordImage();

    // Takes the `size` bytes of one data record at `address`. Empty when
    // taken; otherwise why not ("data at address 0x10000 is beyond 64K").
    std::string add(std::uint64_t address, const std::uint8_t* data, std::size_t size);

    // The load result in `format`: the bytes from 0 up to the highest
    // address given, the number of data records and the span they fill.
    LoadResult finish(ImageFormat format);

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<bool> filled_;
    int records_ = 0;
    std::int32_t first_ = data_file_max_size;
    std::int32_t last_ = -1;
};

} // namespace tarvello
