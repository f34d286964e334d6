/*
 * Owns one mmap region per object: a factory makes it, moves hand it on, and release unmaps it
 * once. A null data_ with size 0 is the empty state, shared by failed file mappings and moved-from
 * objects, on which release and sync do nothing.
 */
#include "simulator/shared_mapping.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace tarvello {

SharedMapping SharedMapping::anonymous(std::size_t size) {
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return {static_cast<std::uint8_t*>(data), size};
}

SharedMapping SharedMapping::of_file(int fd, std::size_t size, std::string& error) {
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        error = std::strerror(errno);
        return {};
    }
    return {static_cast<std::uint8_t*>(data), size};
}

SharedMapping::~SharedMapping() {
    release();
}

SharedMapping::SharedMapping(SharedMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SharedMapping& SharedMapping::operator=(SharedMapping&& other) noexcept {
    if (this != &other) {
        // The region held so far must be unmapped before its pointer is overwritten, or it would
        // leak; on self-assignment this would unmap the very bytes being kept.
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

int SharedMapping::sync() const {
    if (data_ == nullptr) {
        return 0;
    }
    return ::msync(data_, size_, MS_SYNC) == 0 ? 0 : errno;
}

void SharedMapping::release() {
    if (data_ != nullptr) {
        ::munmap(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }
}

} // namespace tarvello
