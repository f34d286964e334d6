#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvello {

// Checks a file the program is to write (--sim-image, --trace) before it
// starts: a FIFO would hang the open, a device or a folder would take the
// bytes somewhere else or refuse them at the end, and a folder that does not
// exist would lose the chip at exit. Follows symbolic links. Returns the
// reason it cannot be used, empty when it can.
std::string check_output_file(const std::string& path, const std::string& role);

// Replaces the file at `path` with `bytes` so that at no moment a reader, or
// a crash, sees half of it: the image files' own save (save_file_atomically),
// written to a new file beside the target, synced and renamed over it. A
// symbolic link is followed to the file it names, made there when a dangling
// link names a file not yet made; the link stays a link, and the file's
// permission bits are kept. Returns the reason on failure, empty on success.
std::string write_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace tarvello
