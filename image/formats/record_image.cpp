/*
 * Collects data records into a full-size buffer, marks which cells were given, and finally cuts
 * the buffer at the highest one.
 */
#include "image/formats/record_image.h"

#include <algorithm>
#include <cstdio>

namespace tarvello {

// The marks are separate because 0xFF may also be a byte a record gave.
RecordImage::RecordImage() : bytes_(data_file_max_size, 0xFF), filled_(data_file_max_size, false) {}

std::string RecordImage::add(std::uint64_t address, const std::uint8_t* data, std::size_t size) {
    constexpr auto limit = static_cast<std::uint64_t>(data_file_max_size);
    ++records_;
    if (size == 0) {
        return {};
    }
    // Subtracting avoids a wrapping address + size: 16 bytes at 0xFFF8 exceed the 8 left, and the
    // message names 0x10000.
    if (address >= limit || size > limit - address) {
        char text[80];
        std::snprintf(text, sizeof text, "data at address 0x%04llX is beyond 64K",
                      static_cast<unsigned long long>(std::max(address, limit)));
        return text;
    }
    for (std::size_t i = 0; i < size; ++i) {
        const auto at = static_cast<std::size_t>(address + i);
        // Repeating the same byte is fine. On a conflict the record's earlier bytes are already
        // stored, so the caller must drop the image.
        if (filled_[at] && bytes_[at] != data[i]) {
            char text[96];
            std::snprintf(text, sizeof text, "address 0x%04zX is given twice, as %02X and as %02X",
                          at, static_cast<unsigned>(bytes_[at]), static_cast<unsigned>(data[i]));
            return text;
        }
        bytes_[at] = data[i];
        filled_[at] = true;
    }
    first_ = std::min(first_, static_cast<std::int32_t>(address));
    last_ = std::max(last_, static_cast<std::int32_t>(address + size - 1));
    return {};
}

// Moves the buffers out, so it must be the last call.
LoadResult RecordImage::finish(ImageFormat format) {
    LoadResult result;
    result.format = format;
    // Without data last_ is -1, giving size 0.
    bytes_.resize(static_cast<std::size_t>(last_ + 1));
    result.bytes = std::move(bytes_);
    filled_.resize(static_cast<std::size_t>(last_ + 1));
    result.filled = std::move(filled_);
    result.record_count = records_;
    result.first_address = last_ >= 0 ? first_ : 0;
    result.last_address = last_;
    return result;
}

} // namespace tarvello
