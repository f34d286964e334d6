/*
 * Supplies two sets of bodies for one interface. The base-class defaults refuse or answer with
 * nothing, so a derived class that overrides only the calls it needs still builds. A private class
 * forwards each call to the kernel or the C library, and turns folder, account and file results
 * into C++ values. Callers get it from system_calls(), one shared object without fields of its
 * own. Port instructions are compiled in on x86; elsewhere the permission request fails.
 */
#include "ports/system_calls.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define TARVELLO_HAVE_PORT_IO 1
#else
#define TARVELLO_HAVE_PORT_IO 0
#endif

namespace tarvello {

namespace {

// Sets errno along with the -1, so a caller that prints strerror(errno) names this refusal and not
// a leftover from an earlier call.
int not_modelled() {
    errno = ENOSYS;
    return -1;
}

} // namespace

int SystemCalls::open_or_create(const char*, int, mode_t) {
    return not_modelled();
}
int SystemCalls::stat(const char*, struct stat*) {
    return not_modelled();
}
ssize_t SystemCalls::pwrite(int, const void*, std::size_t, off_t) {
    return not_modelled();
}
int SystemCalls::ftruncate(int, off_t) {
    return not_modelled();
}
int SystemCalls::flock(int, int) {
    return not_modelled();
}
// getpid() has no failure result, so errno stays untouched; 0 is a number no process gets for
// itself from the kernel.
pid_t SystemCalls::getpid() {
    return 0;
}
std::optional<std::vector<std::string>> SystemCalls::list_folder(const std::string&) {
    // Called for the errno it leaves behind; its -1 has no place in an optional.
    not_modelled();
    return std::nullopt;
}
std::string SystemCalls::user_name(uid_t) {
    return {};
}
std::string SystemCalls::group_name(gid_t) {
    return {};
}
bool SystemCalls::in_group(gid_t) {
    return false;
}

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
    int open_or_create(const char* path, int flags, mode_t mode) override {
        // O_CREAT is added here, so callers need not pass it, and with it open() takes the mode as
        // its third argument.
        return ::open(path, flags | O_CREAT, mode);
    }
    int fstat(int fd, struct stat* status) override { return ::fstat(fd, status); }
    int stat(const char* path, struct stat* status) override { return ::stat(path, status); }
    ssize_t pwrite(int fd, const void* buffer, std::size_t size, off_t offset) override {
        return ::pwrite(fd, buffer, size, offset);
    }
    int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
    int flock(int fd, int operation) override { return ::flock(fd, operation); }
    pid_t getpid() override { return ::getpid(); }

    std::optional<std::vector<std::string>> list_folder(const std::string& path) override {
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr) {
            return std::nullopt;
        }
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            // Copied at once: the entry belongs to the directory stream, and the next readdir()
            // may overwrite it.
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
        return names;
    }

    std::string user_name(uid_t user) override {
        // The record sits in storage that a later lookup may overwrite; the returned string is a
        // copy and outlives it.
        const passwd* account = ::getpwuid(user);
        return account != nullptr ? account->pw_name : "";
    }
    std::string group_name(gid_t group) override {
        const ::group* entry = ::getgrgid(group);
        return entry != nullptr ? entry->gr_name : "";
    }
    bool in_group(gid_t group) override {
        // Checked apart from the list below, because POSIX leaves open whether getgroups()
        // includes the effective group.
        if (::getegid() == group) {
            return true;
        }
        // A size of 0 only asks for the count. Stopping at 0 matters as well as at -1: a second
        // call with size 0 would again just count.
        const int count = ::getgroups(0, nullptr);
        if (count <= 0) {
            return false;
        }
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, groups.data());
        // A failed second call gives -1, so the loop does not run and the answer is false.
        for (int i = 0; i < got; ++i) {
            if (groups[static_cast<std::size_t>(i)] == group) {
                return true;
            }
        }
        return false;
    }

    std::optional<std::string> read_text_file(const std::string& path) override {
        std::FILE* f = std::fopen(path.c_str(), "re");
        if (f == nullptr) {
            return std::nullopt;
        }
        std::string text;
        char chunk[4096];
        std::size_t got = 0;
        // Read until nothing comes, since files under /proc report no useful size beforehand. 5000
        // bytes typically arrive as 4096, then 904, then 0.
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
            text.append(chunk, got);
        }
        // fread() gives 0 both at the end and on an error, and only ferror() tells them apart.
        // errno is saved because fclose() may change it; after an error the part already read is
        // dropped.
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
    // The same errno a kernel without raw port access gives, so callers need no separate case for
    // other processors.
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

// Built on the first call, even if threads race for it, and kept until the program exits; callers
// must not delete it.
SystemCalls& system_calls() {
    static RealSystemCalls real;
    return real;
}

} // namespace tarvello
