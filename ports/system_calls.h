#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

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

    // open() with O_CREAT among the flags; `mode` is the new file's (before
    // the umask).
    virtual int open_or_create(const char* path, int flags, mode_t mode);
    virtual int stat(const char* path, struct stat* status);
    virtual ssize_t pwrite(int fd, const void* buffer, std::size_t size, off_t offset);
    virtual int ftruncate(int fd, off_t length);
    virtual int flock(int fd, int operation);
    virtual pid_t getpid();
    // The names in a folder, without "." and ".."; nothing when it cannot be
    // read (errno says why).
    virtual std::optional<std::vector<std::string>> list_folder(const std::string& path);
    // For messages about a device's owner: the names of an account and a
    // group ("" when unknown), and whether this process has the group among
    // its own (its effective group or a supplementary one).
    virtual std::string user_name(uid_t user);
    virtual std::string group_name(gid_t group);
    virtual bool in_group(gid_t group);
};

// The real calls of this process.
SystemCalls& system_calls();

} // namespace tarvello
