#pragma once

#include <cstdint>

namespace tarvello {

// How the board is wired to the port, as the detection found it. A
// unidirectional board has 4-bit registers loaded over the control lines
// and returns chip data on them; a bidirectional board has latches and
// returns chip data on the data lines in input mode. `wrong_hardware` is a
// board that answers but whose data lines this port cannot read back.
// The simulated board is built for one of the two real wirings.
enum class BoardMode : std::uint8_t {
    none = 0,
    unidirectional = 1,
    bidirectional = 2,
    wrong_hardware = 3,
};

// Whether the chip commands can run over a board in this mode.
constexpr bool board_usable(BoardMode mode) {
    return mode == BoardMode::unidirectional || mode == BoardMode::bidirectional;
}

} // namespace tarvello
