#pragma once

// The port's register values the board protocol is written in: shared by
// the two wirings' and the programmer's files, not part of their interface.

#include <cstdint>

namespace tarvello::board_lines {

// The port inverts control lines 0, 1 and 3; XOR with this gives the line
// levels we mean (1 = high) from the register byte and back.
inline constexpr std::uint8_t control_inversion = 0x0B;

// Data register between unidirectional accesses: strobe high, no group
// selected.
inline constexpr std::uint8_t data_idle = 0x07;

// Raw control bytes that are not plain level values.
inline constexpr std::uint8_t control_select_start = 0x03; // line 3 high, lines 0-2 low
inline constexpr std::uint8_t control_all_high = 0x04;     // the board may pull lines low
inline constexpr std::uint8_t control_input = 0x23;        // as 0x03 with the data lines as inputs

inline constexpr std::uint8_t status_echo_uni = 0x08;
inline constexpr std::uint8_t status_echo_bi = 0x10;
inline constexpr std::uint8_t status_acknowledge = 0x40;

// Reading the clock costs far more than a status read over a null port, so
// the end-of-pulse wait looks at it only once in this many polls. On real
// hardware a status read takes about 1 us, so the time-out is still seen
// within about a millisecond of expiring.
inline constexpr unsigned polls_per_clock_check = 1024;

inline constexpr int max_tries = 50;

constexpr std::uint8_t level(std::uint8_t value) {
    return static_cast<std::uint8_t>(value ^ control_inversion);
}

} // namespace tarvello::board_lines
