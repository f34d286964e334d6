#pragma once

#include "image/data_extent.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tarvello {

// Raw data files hold the image bytes, 0 to 65536 of them, with no header:
// byte k of the file is chip address k. These functions do the file work
// for the Load and Save commands, and move the text of the Intel HEX and
// S-record files (image_file.h) to and from the disk; the windows show the
// outcome.

// Most bytes moved by one read or write call.
inline constexpr std::int32_t data_file_chunk = 32768;
// Largest data file: the image of a 27512.
inline constexpr std::int32_t data_file_max_size = 65536;

enum class LoadStatus {
    ok,
    open_error,   // missing, no permission, not a regular file (directory, FIFO, device)
    too_large,    // longer than 65536 bytes
    io_error,     // read failed or the file ended early, half-way through
    format_error, // an Intel HEX or S-record file that does not parse or fit in 64K
};

// What an image file holds. `detect` is for loading only: the format is
// found from the content.
enum class ImageFormat {
    detect,
    raw,
    intel_hex,
    motorola_srecord,
};

struct LoadResult {
    LoadStatus status = LoadStatus::ok;
    // The whole file when status is ok; otherwise empty.
    std::vector<std::uint8_t> bytes;
    // Why it failed, e.g. "No such file or directory" or "line 7: checksum
    // is F1, the record's bytes give F2"; empty when ok.
    std::string reason;

    // What the file was, and for HEX and S-record files how many data
    // records it had and the lowest and highest address they filled
    // (last_address < first_address when they filled none).
    ImageFormat format = ImageFormat::raw;
    int record_count = 0;
    std::int32_t first_address = 0;
    std::int32_t last_address = -1;
    // The name said nothing of the format (no extension, an unknown one),
    // so the content chose it: a refusal then has a way out the user can
    // take (load it as raw binary).
    bool format_from_content = false;
    // HEX and S-record: filled[k] when a record gave offset k (empty for a
    // raw file, every byte of which is data).
    std::vector<bool> filled;

    // Where the file's data lies.
    DataExtent extent() const;

    bool ok() const { return status == LoadStatus::ok; }
    // The image size the file gives: its length for a raw file, the highest
    // address + 1 for HEX and S-record files.
    std::int32_t data_size() const { return static_cast<std::int32_t>(bytes.size()); }
    // Text for the message dialog (caption "LOAD FILE"): "Load error: <reason>"
    // or "File is larger than 64K!"; empty when ok.
    std::string message() const;
    // One line about a loaded file: "Raw binary, 8192 bytes" or
    // "Intel HEX, 3 records, 0x0000–0x1FFF".
    std::string summary() const;
};

enum class SaveStatus {
    ok,
    create_error, // the new file could not be made: no such folder, read-only, permission
    io_error,     // writing, flushing or replacing failed half-way (full disk, size limit)
    exists,       // Overwrite::never, and something already has the name
};

// Whether a save may take the place of what already has its name.
enum class Overwrite { allowed, never };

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
    // Renames `from` to `to` only while nothing is called `to`, in one step
    // (renameat2 with RENAME_NOREPLACE). Fails with EINVAL on a file system
    // that cannot (NFS); the save then links the file into place instead.
    std::function<int(const char* from, const char* to)> rename_no_replace;
    // Makes sure the file has room for `length` bytes from `offset` on
    // (posix_fallocate: 0 or the errno, not -1), so that writing them
    // cannot fail for want of space.
    std::function<int(int fd, off_t offset, off_t length)> reserve;

    static DataFileIo system();
};

// A process that saves files must call this once at start. The kernel
// otherwise kills a process whose write passes its file-size limit
// (RLIMIT_FSIZE) with SIGXFSZ, before the save can report anything and with
// the temporary file left behind; ignored, the write fails with EFBIG and
// the save says "File too large".
void ignore_file_size_signal();

// Reads the whole data file at `path` (symlinks are followed). Anything but a
// regular file is refused before a byte is read, so a FIFO or a device never
// blocks or gets touched. An empty file is ok with 0 bytes. The caller should
// replace the image only when the result is ok: a failed load changes nothing.
LoadResult load_data_file(const std::string& path, const DataFileIo& io = DataFileIo::system());

// The same checks and reading for a file of up to `max_size` bytes, of any
// content. A file that reports size 0 (those under /proc) is read to its end.
LoadResult read_regular_file(const std::string& path, std::size_t max_size,
                             const DataFileIo& io = DataFileIo::system());

// Writes `size` bytes (0 to 65536) from `data` to `path`, atomically: the
// bytes go to a temporary file in the same folder, which replaces the old
// file only once it is complete and on disk. A symlink is followed to the
// real file and stays a link. The old file's permission bits are kept; a new
// file gets 0666 less the umask. An existing file that the user may not write
// is not replaced. On any failure the old file is left exactly as it was and
// no temporary file remains. A dangling symlink gets the file it names.
// When no temporary file can be made in the folder (the user may write the
// file but not the folder), the existing file is rewritten in place, which
// cannot lose it either: the new bytes must fit (within the file-size limit,
// their space reserved on the disk) before the first is written, the old
// bytes are kept in memory, and on any failure they are written back. The
// message then says whether that worked ("Save error: No space left on
// device; the old file was restored").
//
// With Overwrite::never nothing that has the name is replaced, whether it
// was there at the start or made by someone else while the bytes were
// written: the save fails with SaveStatus::exists and leaves it alone. A
// symlink of that name counts as taken, dangling or not.
SaveResult save_data_file(const std::string& path, const std::uint8_t* data, std::int32_t size,
                          const DataFileIo& io = DataFileIo::system(),
                          Overwrite overwrite = Overwrite::allowed);

// The name a save to `path` (Overwrite::allowed) writes to: the end of its
// chain of symbolic links, a relative link taken from the folder it is in,
// whether that file exists yet or not; `path` itself when it is no link.
// Empty, with `error` set to the errno, when the chain cannot be followed (a
// loop of links, a folder that may not be searched).
std::string save_target_path(const std::string& path, int& error);

// The same save for `size` bytes of any content and length.
SaveResult save_file_atomically(const std::string& path, const std::uint8_t* data, std::size_t size,
                                const DataFileIo& io = DataFileIo::system(),
                                Overwrite overwrite = Overwrite::allowed);

} // namespace tarvello
