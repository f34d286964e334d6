#include "image/formats/data_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <sys/resource.h>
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

// Writes `size` bytes in chunks of at most data_file_chunk. Returns 0 or
// the errno of the failure.
int write_in_chunks(const DataFileIo& io, int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t position = 0;
    while (position < size) {
        const std::size_t chunk = std::min<std::size_t>(size - position, data_file_chunk);
        if (const int error = write_all(io, fd, data + position, chunk); error != 0) {
            return error;
        }
        position += chunk;
    }
    return 0;
}

// Writes `size` bytes in chunks, then makes them durable and closes the
// file. Returns 0 or the errno of the failure.
int write_chunks(const DataFileIo& io, FileDescriptor& fd, const std::uint8_t* data,
                 std::size_t size) {
    if (const int error = write_in_chunks(io, fd.get(), data, size); error != 0) {
        return error;
    }
    if (io.fsync(fd.get()) != 0) {
        return errno;
    }
    if (fd.close() != 0) {
        return errno;
    }
    return 0;
}

// Reads the `size` bytes of an open file from its start. 0 or the errno.
int read_whole(const DataFileIo& io, int fd, std::size_t size, std::vector<std::uint8_t>& bytes) {
    bytes.resize(size);
    std::size_t position = 0;
    while (position < size) {
        const std::size_t chunk = std::min<std::size_t>(size - position, data_file_chunk);
        const ssize_t got = io.read(fd, bytes.data() + position, chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            return EIO; // the file shrank under the save
        }
        position += static_cast<std::size_t>(got);
    }
    return 0;
}

// The old file's bytes, written back after a failed rewrite in place: the
// first `touched` of them, which the new ones replaced, and the old length
// again. 0 or the errno.
int put_back(const DataFileIo& io, int fd, const std::vector<std::uint8_t>& old,
             std::size_t touched) {
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        return errno;
    }
    if (const int error = write_in_chunks(io, fd, old.data(), std::min(touched, old.size()));
        error != 0) {
        return error;
    }
    if (::ftruncate(fd, static_cast<off_t>(old.size())) != 0) {
        return errno;
    }
    return io.fsync(fd) == 0 ? 0 : errno;
}

// The reason of a failed rewrite in place, with what became of the old file.
SaveResult in_place_failure(int error, int put_back_error) {
    return save_failure(SaveStatus::io_error,
                        errno_text(error) + (put_back_error == 0
                                                 ? "; the old file was restored"
                                                 : "; the old file could not be restored: " +
                                                       errno_text(put_back_error)));
}

// A file the user may write in a folder they may not: no file can be made
// beside it, so it is rewritten where it is. Not atomic, so nothing is
// written before the new bytes are known to fit: under the file-size limit
// (a write past it fails half-way) and with their space reserved (a full
// disk fails the reservation, not a write). The old bytes are kept, and
// written back should a write or the flush fail all the same (a disk
// error, a file system that cannot reserve).
SaveResult write_in_place(const std::string& path, const std::uint8_t* data, std::size_t size,
                          const DataFileIo& io) {
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        return save_failure(SaveStatus::create_error, errno_text(errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return save_failure(SaveStatus::io_error, errno_text(errno));
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size > limit.rlim_cur) {
        return save_failure(SaveStatus::io_error, errno_text(EFBIG));
    }
    std::vector<std::uint8_t> old;
    if (const int error = read_whole(io, fd.get(), static_cast<std::size_t>(info.st_size), old);
        error != 0) {
        return save_failure(SaveStatus::io_error, errno_text(error));
    }
    if (size > old.size()) {
        const int error = io.reserve(fd.get(), 0, static_cast<off_t>(size));
        // A file system that cannot reserve (EOPNOTSUPP, EINVAL) leaves the
        // old bytes to guard the save.
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL && error != ENOSYS) {
            // A failed reservation may still have made the file longer.
            const int undone =
                ::ftruncate(fd.get(), static_cast<off_t>(old.size())) == 0 ? 0 : errno;
            if (undone != 0) {
                return in_place_failure(error, undone);
            }
            return save_failure(SaveStatus::io_error, errno_text(error));
        }
    }
    if (::lseek(fd.get(), 0, SEEK_SET) != 0) {
        return in_place_failure(errno, put_back(io, fd.get(), old, 0));
    }
    int error = write_in_chunks(io, fd.get(), data, size);
    // How far the new bytes reached, so that no more of the old ones than
    // that need writing back.
    std::size_t touched = size;
    if (error != 0) {
        const off_t reached = ::lseek(fd.get(), 0, SEEK_CUR);
        touched = reached < 0 ? old.size() : static_cast<std::size_t>(reached);
    } else if (size < old.size()) {
        // From here on the old tail is gone from the file as well.
        touched = old.size();
        if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) {
            error = errno;
        }
    }
    if (error == 0 && io.fsync(fd.get()) != 0) {
        error = errno;
        touched = std::max(touched, old.size());
    }
    if (error != 0) {
        return in_place_failure(error, put_back(io, fd.get(), old, touched));
    }
    if (fd.close() != 0) {
        // The bytes were flushed to the disk before; a late error of the
        // file system is all the same reported, and the save not counted.
        return save_failure(SaveStatus::io_error, errno_text(errno));
    }
    return {};
}

struct SaveTarget {
    std::string path;
    bool exists = false;
    struct stat info {};
};

// Follows `path` through any symlinks to the name the bytes must go to.
// Returns 0 or the errno that stops the save.
int find_save_target(const std::string& path, SaveTarget& target) {
    std::string current = path;
    // The kernel gives up after 40 links as well.
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                return errno;
            }
            target.path = current;
            target.exists = false;
            return 0;
        }
        if (!S_ISLNK(info.st_mode)) {
            target.path = current;
            target.exists = true;
            target.info = info;
            return 0;
        }
        std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0) {
            return errno;
        }
        if (static_cast<std::size_t>(length) >= link.size()) {
            // The link changed while it was read; try it again.
            continue;
        }
        const std::string named(link.data(), static_cast<std::size_t>(length));
        current = named.starts_with('/') ? named : directory_of(current) + "/" + named;
    }
    return ELOOP;
}

// Moves the finished temporary file `from` to `to` only while that name is
// free, the look and the move in one step, so a file someone made there
// since the save began is never replaced. Returns 0 or the errno, EEXIST
// when the name is taken.
int move_to_free_name(const DataFileIo& io, const std::string& from, const std::string& to) {
    if (io.rename_no_replace(from.c_str(), to.c_str()) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system that cannot rename that way (NFS) can still link: a
    // hard link is only ever made under a free name.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) {
        return errno;
    }
    // Neither (some FUSE file systems): look once more, then rename. Only a
    // file made in the moment between the two could still be replaced.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        return EEXIST;
    }
    if (errno != ENOENT) {
        return errno;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

DataExtent LoadResult::extent() const {
    if (format == ImageFormat::raw || format == ImageFormat::detect) {
        return DataExtent::whole(data_size());
    }
    return DataExtent::of(filled);
}

std::string LoadResult::message() const {
    switch (status) {
    case LoadStatus::ok:
        return {};
    case LoadStatus::too_large:
        return "File is larger than 64K!";
    case LoadStatus::open_error:
    case LoadStatus::io_error:
    case LoadStatus::format_error:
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

std::string save_target_path(const std::string& path, int& error) {
    SaveTarget target;
    error = find_save_target(path, target);
    return error == 0 ? target.path : std::string();
}

DataFileIo DataFileIo::system() {
    DataFileIo io;
    io.read = [](int fd, void* buf, std::size_t count) { return ::read(fd, buf, count); };
    io.write = [](int fd, const void* buf, std::size_t count) { return ::write(fd, buf, count); };
    io.fsync = [](int fd) { return ::fsync(fd); };
    io.rename_no_replace = [](const char* from, const char* to) {
        return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    };
    io.reserve = [](int fd, off_t offset, off_t length) {
        return ::posix_fallocate(fd, offset, length);
    };
    return io;
}

LoadResult load_data_file(const std::string& path, const DataFileIo& io) {
    return read_regular_file(path, data_file_max_size, io);
}

LoadResult read_regular_file(const std::string& path, std::size_t max_size, const DataFileIo& io) {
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
    if (static_cast<std::uintmax_t>(info.st_size) > max_size) {
        return load_failure(LoadStatus::too_large,
                            "the file has " + std::to_string(info.st_size) + " bytes");
    }

    // Files under /proc and /sys report a size of 0 whatever they hold; only
    // reading to the end tells how long they are.
    const bool size_unknown = info.st_size == 0;
    const std::size_t size = size_unknown ? max_size + 1 : static_cast<std::size_t>(info.st_size);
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
            if (size_unknown) {
                break;
            }
            // The file shrank after its size was taken.
            return load_failure(LoadStatus::io_error, "unexpected end of file");
        }
        position += static_cast<std::size_t>(got);
    }
    if (size_unknown) {
        if (position > max_size) {
            return load_failure(LoadStatus::too_large,
                                "the file has more than " + std::to_string(max_size) + " bytes");
        }
        bytes.resize(position);
    }

    LoadResult result;
    result.bytes = std::move(bytes);
    return result;
}

SaveResult save_data_file(const std::string& path, const std::uint8_t* data, std::int32_t size,
                          const DataFileIo& io, Overwrite overwrite) {
    if (size < 0 || size > data_file_max_size || (size > 0 && data == nullptr)) {
        return save_failure(SaveStatus::create_error, "no valid image to save");
    }
    return save_file_atomically(path, data, static_cast<std::size_t>(size), io, overwrite);
}

SaveResult save_file_atomically(const std::string& path, const std::uint8_t* data, std::size_t size,
                                const DataFileIo& io, Overwrite overwrite) {
    if (size > 0 && data == nullptr) {
        return save_failure(SaveStatus::create_error, "nothing to save");
    }
    if (path.empty()) {
        return save_failure(SaveStatus::create_error, errno_text(ENOENT));
    }

    // Find the file that really gets replaced: the end of the chain of
    // symlinks, so a link stays a link and the file it names receives the
    // new bytes, whether that file exists yet or not.
    SaveTarget target;
    if (overwrite == Overwrite::never) {
        // Nothing of this name may be replaced, a link included, so the
        // name itself is the target and links are not followed.
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0) {
            return save_failure(SaveStatus::exists, errno_text(EEXIST));
        }
        if (errno != ENOENT) {
            return save_failure(SaveStatus::create_error, errno_text(errno));
        }
        target.path = path;
    } else if (const int error = find_save_target(path, target); error != 0) {
        return save_failure(SaveStatus::create_error, errno_text(error));
    }
    if (target.exists) {
        if (!S_ISREG(target.info.st_mode)) {
            return save_failure(SaveStatus::create_error, not_regular_reason(target.info.st_mode));
        }
        // Writing in place would fail on a file without write permission; a
        // rename would replace it regardless. Keep the user's protection.
        if (::access(target.path.c_str(), W_OK) != 0) {
            return save_failure(SaveStatus::create_error, errno_text(errno));
        }
    }

    // The temporary file sits in the target's folder, so the final rename
    // stays within one file system and is atomic.
    const std::string directory = directory_of(target.path);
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
            // A writable file in a folder the user may not write: no file can
            // be made beside it, but the file itself can still be rewritten.
            // Not atomic, but the only way such a file was ever saved.
            if (target.exists && (error == EACCES || error == EPERM)) {
                return write_in_place(target.path, data, size, io);
            }
            return save_failure(SaveStatus::create_error, errno_text(error));
        }
    }
    if (raw_fd < 0) {
        temporary.name.clear();
        return save_failure(SaveStatus::create_error, errno_text(EEXIST));
    }
    FileDescriptor fd(raw_fd);

    if (target.exists) {
        // Owner first: a change of owner clears set-id bits that fchmod sets.
        // Both may fail for an ordinary user or on file systems without
        // Unix permissions; the bytes matter more than the bits then.
        const struct stat& old_info = target.info;
        if (old_info.st_uid != ::geteuid() || old_info.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored =
                ::fchown(fd.get(), old_info.st_uid, old_info.st_gid);
        }
        [[maybe_unused]] const int ignored = ::fchmod(fd.get(), old_info.st_mode & 07777);
    }

    if (const int error = write_chunks(io, fd, data, size); error != 0) {
        return save_failure(SaveStatus::io_error, errno_text(error));
    }
    if (overwrite == Overwrite::never) {
        if (const int error = move_to_free_name(io, temporary.name, target.path); error != 0) {
            return save_failure(error == EEXIST ? SaveStatus::exists : SaveStatus::io_error,
                                errno_text(error));
        }
    } else if (::rename(temporary.name.c_str(), target.path.c_str()) != 0) {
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

void ignore_file_size_signal() {
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace tarvello
