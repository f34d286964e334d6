#include "simulator/chip_image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tarvello {

namespace {

std::string system_error(const std::string& name, const char* what, int error) {
    return name + ": " + what + ": " + std::strerror(error);
}

std::string in_use(const std::string& name, int fd) {
    std::string text = "the simulated chip in " + name + " is in use by another program";
    struct stat info {};
    std::ifstream locks("/proc/locks");
    std::stringstream listed;
    listed << locks.rdbuf();
    if (::fstat(fd, &info) == 0) {
        const pid_t holder =
            flock_holder(listed.str(), major(info.st_dev), minor(info.st_dev), info.st_ino);
        if (holder > 0) {
            text += " (pid " + std::to_string(holder) + ")";
        }
    }
    return text;
}

// Writes erased cells (0xFF) from `from` up to `to`. 0 or the errno.
int write_erased(int fd, off_t from, off_t to) {
    const std::vector<std::uint8_t> erased(static_cast<std::size_t>(to - from), 0xFF);
    std::size_t done = 0;
    while (done < erased.size()) {
        const ssize_t n = ::pwrite(fd, erased.data() + done, erased.size() - done,
                                   from + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return ENOSPC;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

std::unique_ptr<ChipImageFile> ChipImageFile::open(const std::string& file, const std::string& name,
                                                   ChipType chip, std::string& error) {
    // O_NONBLOCK: should the name have become a FIFO since it was checked,
    // the open still returns and the fstat below refuses it. A file that is
    // not there yet is made with O_EXCL, so that `made` is true only for a
    // file this run made, the one a failed start may remove again.
    int fd = -1;
    bool made = false;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        fd = ::open(file.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            break;
        }
        if (errno != ENOENT) {
            error = system_error(name, "cannot open", errno);
            return nullptr;
        }
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            made = true;
        } else if (errno != EEXIST) {
            error = system_error(name, "cannot create", errno);
            return nullptr;
        }
    }
    if (fd < 0) {
        error = system_error(name, "cannot open", EEXIST);
        return nullptr;
    }
    // From here on every refusal closes the file, which drops the lock.
    struct Closer {
        int fd;
        bool keep = false;
        ~Closer() {
            if (!keep) {
                ::close(fd);
            }
        }
    } closer{fd};

    // The lock before anything else: a second program leaves the file, and
    // the first program's chip in it, untouched.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? in_use(name, fd) : system_error(name, "cannot lock", errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = system_error(name, "cannot open", errno);
        return nullptr;
    }
    const auto size = static_cast<off_t>(chip_size(chip));
    if (!S_ISREG(info.st_mode)) {
        error = name + ": the simulated chip image is not a regular file";
        return nullptr;
    }
    if (info.st_size > size) {
        error = name + ": larger than the " + std::to_string(size) + " bytes of a " +
                std::string(chip_name(chip)) + "; the file was left as it was";
        return nullptr;
    }
    // The cells past a short file's end are erased, and they must be real
    // bytes of the file: a mapping past the end of a file cannot be used.
    if (info.st_size < size) {
        if (const int failure = write_erased(fd, info.st_size, size); failure != 0) {
            // Back to the length it had (no bytes of the old file changed).
            [[maybe_unused]] const int ignored = ::ftruncate(fd, info.st_size);
            if (made) {
                ::unlink(file.c_str());
            }
            error = system_error(name, "cannot write", failure);
            return nullptr;
        }
    }
    std::string map_error;
    SharedMapping cells = SharedMapping::of_file(fd, static_cast<std::size_t>(size), map_error);
    if (cells.data() == nullptr) {
        if (made) {
            ::unlink(file.c_str());
        }
        error = name + ": cannot map: " + map_error;
        return nullptr;
    }
    closer.keep = true;
    return std::unique_ptr<ChipImageFile>(
        new ChipImageFile(fd, file, name, chip, made, std::move(cells)));
}

ChipImageFile::ChipImageFile(int fd, std::string file, std::string name, ChipType chip, bool made,
                             SharedMapping cells)
    : fd_(fd), file_(std::move(file)), name_(std::move(name)), chip_(chip), made_(made),
      cells_(std::move(cells)) {}

ChipImageFile::~ChipImageFile() {
    cells_ = SharedMapping();
    ::close(fd_);
}

std::string ChipImageFile::sync() const {
    if (const int failure = cells_.sync(); failure != 0) {
        return system_error(name_, "cannot write", failure);
    }
    return {};
}

pid_t flock_holder(const std::string& proc_locks, unsigned major, unsigned minor, ino_t inode) {
    // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"; a waiting lock has
    // "->" after the number and is not the holder.
    std::istringstream lines(proc_locks);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string number;
        std::string kind;
        std::string mode;
        std::string access;
        std::string pid;
        std::string where;
        words >> number >> kind;
        if (kind != "FLOCK") {
            continue;
        }
        words >> mode >> access >> pid >> where;
        unsigned file_major = 0;
        unsigned file_minor = 0;
        unsigned long long file_inode = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &file_major, &file_minor, &file_inode) != 3) {
            continue;
        }
        if (file_major == major && file_minor == minor &&
            file_inode == static_cast<unsigned long long>(inode)) {
            try {
                return static_cast<pid_t>(std::stol(pid));
            } catch (const std::exception&) {
                return 0;
            }
        }
    }
    return 0;
}

} // namespace tarvello
