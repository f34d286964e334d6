#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvello {

// Memory mapped MAP_SHARED: a process forked after the mapping is made
// (the guard that resets the board when the program is killed) reads and
// writes the same bytes, and a file's mapping is the file itself, so what
// is stored there is in the file at once, whatever ends the program.
// Unmapped when destroyed; moves, never copies.
class SharedMapping {
public:
    SharedMapping() = default;
    // `size` zero bytes, not backed by any file. Throws std::bad_alloc
    // when the system has no memory for them.
    static SharedMapping anonymous(std::size_t size);
    // The first `size` bytes of the open file `fd` (which must be at least
    // that long), for reading and writing. An empty mapping with `error`
    // set (the errno text) when it cannot be made.
    static SharedMapping of_file(int fd, std::size_t size, std::string& error);

    ~SharedMapping();
    SharedMapping(SharedMapping&& other) noexcept;
    SharedMapping& operator=(SharedMapping&& other) noexcept;
    SharedMapping(const SharedMapping&) = delete;
    SharedMapping& operator=(const SharedMapping&) = delete;

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Writes a file's changed pages to the disk and waits for it: 0, or the
    // errno of the failure (a disk that went away, a full disk on a file
    // system that allocates at write-back).
    int sync() const;

private:
    SharedMapping(std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    void release();

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace tarvello
