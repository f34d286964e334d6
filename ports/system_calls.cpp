#include "ports/system_calls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define TARVELLO_HAVE_PORT_IO 1
#else
#define TARVELLO_HAVE_PORT_IO 0
#endif

namespace tarvello {

namespace {

class RealSystemCalls final : public SystemCalls {
public:
    int open(const char* path, int flags) override { return ::open(path, flags); }
    int close(int fd) override { return ::close(fd); }
    int ioctl(int fd, unsigned long request, void* argument) override {
        return ::ioctl(fd, request, argument);
    }
    ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) override {
        return ::pread(fd, buffer, size, offset);
    }
    int fstat(int fd, struct stat* status) override { return ::fstat(fd, status); }

    std::optional<std::string> read_text_file(const std::string& path) override {
        std::FILE* f = std::fopen(path.c_str(), "re");
        if (f == nullptr) {
            return std::nullopt;
        }
        std::string text;
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
            text.append(chunk, got);
        }
        const bool failed = std::ferror(f) != 0;
        const int saved = errno;
        std::fclose(f);
        if (failed) {
            errno = saved;
            return std::nullopt;
        }
        return text;
    }

#if TARVELLO_HAVE_PORT_IO
    int ioperm(unsigned long from, unsigned long count, int turn_on) override {
        return ::ioperm(from, count, turn_on);
    }
    std::uint8_t inb(std::uint16_t port) override {
        return ::inb(port);
    }
    void outb(std::uint8_t value, std::uint16_t port) override {
        ::outb(value, port);
    }
#else
    int ioperm(unsigned long, unsigned long, int) override {
        errno = ENOSYS;
        return -1;
    }
    std::uint8_t inb(std::uint16_t) override {
        return 0xFF;
    }
    void outb(std::uint8_t, std::uint16_t) override {}
#endif
};

} // namespace

SystemCalls& system_calls() {
    static RealSystemCalls real;
    return real;
}

} // namespace tarvello
