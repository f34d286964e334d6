#pragma once

#include "operations/port_setup.h"
#include "protocol/board_mode.h"
#include "protocol/programmer.h"

#include <string>

namespace tarvello {

// What the board detection found on an opened port, and whether the chip
// commands may use it.
struct BoardDetection {
    // What the probe answered (none when the port could not be opened).
    BoardMode detected = BoardMode::none;
    // The mode the chip commands run in: detected, or none when the board
    // cannot be used on this port.
    BoardMode usable = BoardMode::none;
    // Why the board cannot be used, in words the user can act on; empty
    // when it can.
    std::string problem;
};

// What the hardware status and `tarvello-cli info` call a detected mode:
// "Bidirectional mode", "WRONG HARDWARE!", ...
const char* board_mode_text(BoardMode mode);

// Probes the board on `opened` (not at all when its port is null) and sets
// programmer.board_mode to the usable mode.
BoardDetection detect_board(Programmer& programmer, const OpenedPort& opened);

} // namespace tarvello
