#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tarvello {

// Data files hold the raw image bytes, 0 to 65536 of them, with no header:
// byte k of the file is chip address k. These functions do the file work
// for the Load and Save commands; the windows show the outcome.

// Most bytes moved by one read or write call.
inline constexpr std::int32_t data_file_chunk = 32768;
// Largest data file: the image of a 27512.
inline constexpr std::int32_t data_file_max_size = 65536;

enum class LoadStatus {
    ok,
    open_error, // missing, no permission, not a regular file (directory, FIFO, device)
    too_large,  // longer than 65536 bytes
    io_error,   // read failed or the file ended early, half-way through
};

struct LoadResult {
    LoadStatus status = LoadStatus::ok;
    // The whole file when status is ok; otherwise empty.
    std::vector<std::uint8_t> bytes;
    // Why it failed, e.g. "No such file or directory"; empty when ok.
    std::string reason;

    bool ok() const { return status == LoadStatus::ok; }
    // Text for the message dialog (caption "LOAD FILE"): "Load error: <reason>"
    // or "File is larger than 64K!"; empty when ok.
    std::string message() const;
};

enum class SaveStatus {
    ok,
    create_error, // the new file could not be made: no such folder, read-only, permission
    io_error,     // writing, flushing or replacing failed half-way (full disk, size limit)
};

struct SaveResult {
    SaveStatus status = SaveStatus::ok;
    // Why it failed, e.g. "No space left on device"; empty when ok.
    std::string reason;

    bool ok() const { return status == SaveStatus::ok; }
    // Text for the message dialog (caption "SAVE FILE"): "Save error: <reason>";
    // empty when ok.
    std::string message() const;
};

// The system calls through which the bytes move. Tests replace them to make
// a transfer fail half-way or to watch the chunk sizes; everything else uses
// the default, the plain POSIX calls.
struct DataFileIo {
    std::function<ssize_t(int fd, void* buf, std::size_t count)> read;
    std::function<ssize_t(int fd, const void* buf, std::size_t count)> write;
    std::function<int(int fd)> fsync;

    static DataFileIo system();
};

// Reads the whole data file at `path` (symlinks are followed). Anything but a
// regular file is refused before a byte is read, so a FIFO or a device never
// blocks or gets touched. An empty file is ok with 0 bytes. The caller should
// replace the image only when the result is ok: a failed load changes nothing.
LoadResult load_data_file(const std::string& path, const DataFileIo& io = DataFileIo::system());

// Writes `size` bytes (0 to 65536) from `data` to `path`, atomically: the
// bytes go to a temporary file in the same folder, which replaces the old
// file only once it is complete and on disk. A symlink is followed to the
// real file and stays a link. The old file's permission bits are kept; a new
// file gets 0666 less the umask. An existing file that the user may not write
// is not replaced. On any failure the old file is left exactly as it was and
// no temporary file remains.
SaveResult save_data_file(const std::string& path, const std::uint8_t* data, std::int32_t size,
                          const DataFileIo& io = DataFileIo::system());

} // namespace tarvello
