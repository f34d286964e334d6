#include "operations/board_detection.h"

namespace tarvello {

const char* board_mode_text(BoardMode mode) {
    switch (mode) {
    case BoardMode::unidirectional:
        return "Unidirectional mode";
    case BoardMode::bidirectional:
        return "Bidirectional mode";
    case BoardMode::wrong_hardware:
        return "WRONG HARDWARE!";
    case BoardMode::none:
        break;
    }
    return "NO HARDWARE!";
}

BoardDetection detect_board(Programmer& programmer, const OpenedPort& opened) {
    BoardDetection result;
    if (!opened.port) {
        // A port that cannot be opened is not probed at all.
        result.problem = opened.error;
        programmer.board_mode = BoardMode::none;
        return result;
    }
    result.detected = programmer.detect_hardware();
    result.usable = result.detected;
    switch (result.detected) {
    case BoardMode::unidirectional:
        if (!opened.control_readable) {
            // The unidirectional board returns chip data on the control
            // lines; a port that cannot read their levels would give wrong
            // bytes, so the board is not used. It is still put in its idle
            // state (chip off, no programming voltage, lines high) rather
            // than left as the probe found it.
            programmer.board_mode = BoardMode::unidirectional;
            programmer.reset_programmer();
            result.usable = BoardMode::none;
            result.problem = "The board answers in unidirectional mode, but this port cannot "
                             "read back its control lines, so chip data cannot be read: " +
                             opened.control_unreadable_reason;
        }
        break;
    case BoardMode::bidirectional:
        break;
    case BoardMode::wrong_hardware:
        result.usable = BoardMode::none;
        result.problem = "A board answers, but this port cannot read its data lines (is the port "
                         "set to bidirectional/EPP/ECP mode in the BIOS?)";
        break;
    case BoardMode::none:
        result.problem = "No board answers on this port.";
        break;
    }
    programmer.board_mode = result.usable;
    return result;
}

} // namespace tarvello
