#pragma once

// What a simulated board holds, in words, for tests that compare a board
// with another: its registers (unidirectional) or latches (bidirectional)
// and the address it puts out.

#include "simulator/simulated_board.h"

#include <string>

namespace tarvello::testing {

inline std::string board_storage(const SimulatedBoard& board) {
    std::string text;
    for (int i = 0; i < 8; ++i) {
        text += std::to_string(board.mode() == BoardMode::unidirectional ? board.register_value(i)
                                                                         : board.latch_value(i)) +
                " ";
    }
    return text + "address " + std::to_string(board.board_address());
}

} // namespace tarvello::testing
