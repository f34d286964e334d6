#include "buffer/data_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvello {

namespace {

std::string errno_text(int error) {
    return std::generic_category().message(error);
}

// Why a path that exists is no data file. A FIFO would block a reader until
// some writer appears, and a device may act on being opened (a tape rewinds,
// a serial line drops DTR), so these are refused on the strength of stat alone.
std::string not_regular_reason(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "Is a directory";
    }
    if (S_ISFIFO(mode)) {
        return "Is a named pipe (FIFO), not a file";
    }
    if (S_ISCHR(mode)) {
        return "Is a character device, not a file";
    }
    if (S_ISBLK(mode)) {
        return "Is a block device, not a file";
    }
    if (S_ISSOCK(mode)) {
        return "Is a socket, not a file";
    }
    return "Is not a regular file";
}

LoadResult load_failure(LoadStatus status, std::string reason) {
    LoadResult result;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

SaveResult save_failure(SaveStatus status, std::string reason) {
    SaveResult result;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now and reports the outcome: on some file systems (NFS) a
    // write error only shows up here.
    int close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// The temporary file of a save. Unless committed it is removed again, so a
// failed save leaves nothing behind in the user's folder.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!name.empty() && !committed) {
            ::unlink(name.c_str());
        }
    }
    std::string name;
    bool committed = false;
};

std::string directory_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

std::string temporary_name(const std::string& directory) {
    static std::atomic<unsigned> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) ^
                                   (static_cast<unsigned long long>(::getpid()) << 32) ^
                                   (static_cast<unsigned long long>(counter++) << 20);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%012llx", mix & 0xFFFFFFFFFFFFull);
    return directory + "/.tarvello-" + suffix + ".tmp";
}

// Writes all `count` bytes, carrying on after a partial write. Returns 0 or
// the errno of the failure.
int write_all(const DataFileIo& io, int fd, const std::uint8_t* data, std::size_t count) {
    while (count > 0) {
        const ssize_t done = io.write(fd, data, count);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (done == 0) {
            // A write that moves nothing and reports nothing: the device is full.
            return ENOSPC;
        }
        data += done;
        count -= static_cast<std::size_t>(done);
    }
    return 0;
}

} // namespace

std::string LoadResult::message() const {
    switch (status) {
    case LoadStatus::ok:
        return {};
    case LoadStatus::too_large:
        return "File is larger than 64K!";
    case LoadStatus::open_error:
    case LoadStatus::io_error:
        break;
    }
    return "Load error: " + reason;
}

std::string SaveResult::message() const {
    if (status == SaveStatus::ok) {
        return {};
    }
    return "Save error: " + reason;
}

DataFileIo DataFileIo::system() {
    DataFileIo io;
    io.read = [](int fd, void* buf, std::size_t count) { return ::read(fd, buf, count); };
    io.write = [](int fd, const void* buf, std::size_t count) { return ::write(fd, buf, count); };
    io.fsync = [](int fd) { return ::fsync(fd); };
    return io;
}

LoadResult load_data_file(const std::string& path, const DataFileIo& io) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return load_failure(LoadStatus::open_error, errno_text(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return load_failure(LoadStatus::open_error, not_regular_reason(info.st_mode));
    }
    // O_NONBLOCK: should the path have turned into a FIFO since the stat,
    // the open still returns at once and the fstat below refuses it.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        return load_failure(LoadStatus::open_error, errno_text(errno));
    }
    if (::fstat(fd.get(), &info) != 0) {
        return load_failure(LoadStatus::open_error, errno_text(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return load_failure(LoadStatus::open_error, not_regular_reason(info.st_mode));
    }
    if (info.st_size > data_file_max_size) {
        return load_failure(LoadStatus::too_large,
                            "the file has " + std::to_string(info.st_size) + " bytes");
    }

    const auto size = static_cast<std::size_t>(info.st_size);
    std::vector<std::uint8_t> bytes(size);
    std::size_t position = 0;
    while (position < size) {
        const std::size_t chunk = std::min<std::size_t>(size - position, data_file_chunk);
        const ssize_t got = io.read(fd.get(), bytes.data() + position, chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return load_failure(LoadStatus::io_error, errno_text(errno));
        }
        if (got == 0) {
            // The file shrank after its size was taken.
            return load_failure(LoadStatus::io_error, "unexpected end of file");
        }
        position += static_cast<std::size_t>(got);
    }

    LoadResult result;
    result.bytes = std::move(bytes);
    return result;
}

SaveResult save_data_file(const std::string& path, const std::uint8_t* data, std::int32_t size,
                          const DataFileIo& io) {
    if (size < 0 || size > data_file_max_size || (size > 0 && data == nullptr)) {
        return save_failure(SaveStatus::create_error, "no valid image to save");
    }
    if (path.empty()) {
        return save_failure(SaveStatus::create_error, errno_text(ENOENT));
    }

    // Find the file that really gets replaced. A symlink is followed, so the
    // link stays and its target receives the new bytes. A dangling link and a
    // new name are created in place.
    std::string target = path;
    struct stat old_info {};
    bool exists = false;
    struct stat link_info {};
    if (::lstat(path.c_str(), &link_info) == 0) {
        if (S_ISLNK(link_info.st_mode)) {
            char* resolved = ::realpath(path.c_str(), nullptr);
            if (resolved != nullptr) {
                target = resolved;
                std::free(resolved);
                if (::stat(target.c_str(), &old_info) != 0) {
                    return save_failure(SaveStatus::create_error, errno_text(errno));
                }
                exists = true;
            } else if (errno != ENOENT) {
                return save_failure(SaveStatus::create_error, errno_text(errno));
            }
        } else {
            old_info = link_info;
            exists = true;
        }
    } else if (errno != ENOENT) {
        return save_failure(SaveStatus::create_error, errno_text(errno));
    }

    if (exists) {
        if (!S_ISREG(old_info.st_mode)) {
            return save_failure(SaveStatus::create_error, not_regular_reason(old_info.st_mode));
        }
        // Writing in place would fail on a file without write permission; a
        // rename would replace it regardless. Keep the user's protection.
        if (::access(target.c_str(), W_OK) != 0) {
            return save_failure(SaveStatus::create_error, errno_text(errno));
        }
    }

    // The temporary file sits in the target's folder, so the final rename
    // stays within one file system and is atomic.
    const std::string directory = directory_of(target);
    TemporaryFile temporary;
    int raw_fd = -1;
    for (int attempt = 0; attempt < 100 && raw_fd < 0; ++attempt) {
        temporary.name = temporary_name(directory);
        // 0666: the kernel takes the umask (and a default ACL) off, which is
        // the mode a new file should get.
        raw_fd = ::open(temporary.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw_fd < 0 && errno != EEXIST) {
            const int error = errno;
            temporary.name.clear();
            return save_failure(SaveStatus::create_error, errno_text(error));
        }
    }
    if (raw_fd < 0) {
        temporary.name.clear();
        return save_failure(SaveStatus::create_error, errno_text(EEXIST));
    }
    FileDescriptor fd(raw_fd);

    if (exists) {
        // Owner first: a change of owner clears set-id bits that fchmod sets.
        // Both may fail for an ordinary user or on file systems without
        // Unix permissions; the bytes matter more than the bits then.
        if (old_info.st_uid != ::geteuid() || old_info.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored =
                ::fchown(fd.get(), old_info.st_uid, old_info.st_gid);
        }
        [[maybe_unused]] const int ignored = ::fchmod(fd.get(), old_info.st_mode & 07777);
    }

    std::int32_t position = 0;
    while (position < size) {
        const std::int32_t chunk = std::min(size - position, data_file_chunk);
        const int error = write_all(io, fd.get(), data + position, static_cast<std::size_t>(chunk));
        if (error != 0) {
            return save_failure(SaveStatus::io_error, errno_text(error));
        }
        position += chunk;
    }
    if (io.fsync(fd.get()) != 0) {
        return save_failure(SaveStatus::io_error, errno_text(errno));
    }
    if (fd.close() != 0) {
        return save_failure(SaveStatus::io_error, errno_text(errno));
    }
    if (::rename(temporary.name.c_str(), target.c_str()) != 0) {
        return save_failure(SaveStatus::io_error, errno_text(errno));
    }
    temporary.committed = true;

    // Make the rename itself durable. Some file systems cannot sync a
    // folder and say so with EINVAL; the file is in place then all the same.
    FileDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0 && io.fsync(folder.get()) != 0 && errno != EINVAL && errno != EROFS) {
        return save_failure(SaveStatus::io_error, errno_text(errno));
    }
    return {};
}

} // namespace tarvello
