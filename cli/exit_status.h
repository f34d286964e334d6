#pragma once

namespace tarvello {

// What tarvello-cli returns, so a script can tell the failures apart.
enum class ExitStatus : int {
    success = 0,
    // The operation ran and its answer was no: not empty, differs, a byte
    // that did not program, a cell that reads differently each time.
    negative = 1,
    usage = 2,    // unknown option, bad number, bad range, missing argument
    board = 3,    // the port cannot be opened, no board answers, a port call failed
    file = 4,     // a file cannot be read, parsed or written, or would be replaced
    sigint = 130, // stopped by SIGINT (128 + 2)
    sigterm = 143 // stopped by SIGTERM (128 + 15)
};

inline int exit_code(ExitStatus status) {
    return static_cast<int>(status);
}

} // namespace tarvello
