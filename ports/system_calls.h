#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace tarvello {

// The operating system calls the real port backends make, behind one
// interface so that their handling of each call's result can be tested
// against a fake kernel: the one machine that has a parallel port is not the
// one that runs the tests. Each call behaves as its POSIX namesake: -1 with
// errno set on failure.
class SystemCalls {
public:
    virtual ~SystemCalls() = default;

    virtual int open(const char* path, int flags) = 0;
    virtual int close(int fd) = 0;
    virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) = 0;
    virtual int fstat(int fd, struct stat* status) = 0;
    // A small text file such as /proc/ioports, whole; nothing when it cannot
    // be read (errno says why).
    virtual std::optional<std::string> read_text_file(const std::string& path) = 0;

    // Raw port I/O (x86 only): the permission, and the byte transfers.
    virtual int ioperm(unsigned long from, unsigned long count, int turn_on) = 0;
    virtual std::uint8_t inb(std::uint16_t port) = 0;
    virtual void outb(std::uint8_t value, std::uint16_t port) = 0;
};

// The real calls of this process.
SystemCalls& system_calls();

} // namespace tarvello
