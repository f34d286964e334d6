#pragma once

#include "image/data_extent.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace tarvello {

// The 64 KB chip image and the flags that say how much of it is valid and
// whether it has been saved. The block is allocated once at start and
// released exactly once when the main window's close is granted.
class ImageBuffer {
public:
    static constexpr std::int32_t capacity = 65536;

    // Returns a block of `size` bytes, or nullptr when memory is short.
    // Injectable so a test can make the allocation fail.
    using Allocator = std::function<std::uint8_t*(std::size_t size)>;
    using Deleter = std::function<void(std::uint8_t*)>;

    ImageBuffer() = default;
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;
    ~ImageBuffer();

    // Sets data_buffer to null, then asks the allocator for the block
    // (default: operator new[], not cleared). The deleter frees it on release;
    // with a custom allocator and no deleter the block is not freed here.
    // Does nothing while a block is already held.
    void allocate(Allocator allocator = {}, Deleter deleter = {});
    // Frees the block if there is one and sets data_buffer to null; a second
    // call does nothing. The destructor releases a block still held.
    void release();
    int release_count() const { return release_count_; }

    // Address of the byte at `offset` from `base`; plain pointer addition.
    static std::uint8_t* buffer_address(std::uint8_t* base, std::int32_t offset);

    // Unchecked read; callers only ask below data_size.
    std::uint8_t byte_at(std::int32_t offset) const;
    // Stores only when 0 <= offset < data_size and the block exists;
    // otherwise does nothing.
    void set_byte(std::int32_t offset, std::uint8_t value);

    // Replaces the image with `size` bytes from `bytes` (offset 0 on) and
    // marks it loaded and saved. Bytes above `size` keep their old content.
    // Returns false and changes nothing when there is no block (allocation
    // failed) or `size` is outside 0..capacity.
    bool replace_image(const std::uint8_t* bytes, std::int32_t size);
    // The same, with where the image's data lies (a HEX file's records).
    bool replace_image(const std::uint8_t* bytes, std::int32_t size, DataExtent data);

    std::uint8_t* data_buffer = nullptr;
    std::int32_t data_size = 8192;
    bool data_loaded = false;
    bool data_saved = true;
    bool close_allowed = true;
    // Where the data lies: what the last load or read gave, and every
    // byte edited since.
    DataExtent extent = DataExtent::whole(8192);

    // True when the image holds edits that a load, read or exit would lose.
    bool unsaved_edits() const { return data_loaded && !data_saved; }

private:
    std::uint8_t* buffer_handle_ = nullptr;
    Deleter deleter_;
    int release_count_ = 0;
};

} // namespace tarvello
