#include "image/image_buffer.h"

#include <cstring>
#include <new>
#include <utility>

namespace tarvello {

ImageBuffer::~ImageBuffer() {
    release();
}

void ImageBuffer::allocate(Allocator allocator, Deleter deleter) {
    // The block is taken once for the whole run and never moves or grows;
    // a second call must not drop the image that is already held.
    if (buffer_handle_ != nullptr) {
        return;
    }
    data_buffer = nullptr;
    if (!allocator) {
        // Not cleared on purpose: until the first load or chip read the
        // content is undefined and nothing shows it (the grids stay disabled).
        allocator = [](std::size_t size) { return new (std::nothrow) std::uint8_t[size]; };
        deleter = [](std::uint8_t* block) { delete[] block; };
    } else if (!deleter) {
        deleter = [](std::uint8_t*) {};
    }
    buffer_handle_ = allocator(static_cast<std::size_t>(capacity));
    if (buffer_handle_ != nullptr) {
        deleter_ = std::move(deleter);
        data_buffer = buffer_handle_;
    }
}

void ImageBuffer::release() {
    if (buffer_handle_ == nullptr) {
        return;
    }
    deleter_(buffer_handle_);
    buffer_handle_ = nullptr;
    data_buffer = nullptr;
    deleter_ = nullptr;
    ++release_count_;
}

std::uint8_t* ImageBuffer::buffer_address(std::uint8_t* base, std::int32_t offset) {
    return base + offset;
}

std::uint8_t ImageBuffer::byte_at(std::int32_t offset) const {
    return *buffer_address(data_buffer, offset);
}

void ImageBuffer::set_byte(std::int32_t offset, std::uint8_t value) {
    // A negative offset would land before the block; no caller should pass
    // one, but a stray store there corrupts the heap, so it is ignored too.
    if (data_buffer == nullptr || offset < 0 || offset >= data_size || offset >= capacity) {
        return;
    }
    *buffer_address(data_buffer, offset) = value;
    extent.note_edit(offset);
}

bool ImageBuffer::replace_image(const std::uint8_t* bytes, std::int32_t size) {
    return replace_image(bytes, size, DataExtent::whole(size));
}

bool ImageBuffer::replace_image(const std::uint8_t* bytes, std::int32_t size, DataExtent data) {
    if (data_buffer == nullptr || size < 0 || size > capacity || (size > 0 && bytes == nullptr)) {
        return false;
    }
    if (size > 0) {
        std::memmove(data_buffer, bytes, static_cast<std::size_t>(size));
    }
    data_size = size;
    extent = std::move(data);
    data_loaded = true;
    data_saved = true;
    return true;
}

} // namespace tarvello
