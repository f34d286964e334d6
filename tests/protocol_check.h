#pragma once

#include "simulator/simulated_board.h"

#include <gtest/gtest.h>

namespace tarvello::testing {

// The protocol must never pulse a chip in a wrong pin state, cut a pulse
// short or read a chip that gives no data. A board whose chip type the
// program was told wrongly is exempt: there the wrong pins are the point.
inline void expect_no_protocol_violations(const SimulatedBoard& board, ChipType selected) {
    if (selected != board.chip()) {
        return;
    }
    EXPECT_EQ(board.protocol_violations(), 0u)
        << "first: " << (board.violation_log().empty() ? "" : board.violation_log().front());
}

} // namespace tarvello::testing
