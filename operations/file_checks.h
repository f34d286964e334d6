#pragma once

#include <string>

namespace tarvello {

// Checks a file the program is to write (--sim-image, --trace) before it
// starts: a FIFO would hang the open, a device or a folder would take the
// bytes somewhere else or refuse them at the end, and a folder that does not
// exist would lose the chip at exit. Follows symbolic links. Returns the
// reason it cannot be used, empty when it can.
std::string check_output_file(const std::string& path, const std::string& role);

} // namespace tarvello
