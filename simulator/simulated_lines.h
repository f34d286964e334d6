#pragma once

// Line-level helpers shared by the simulated board's source files. They are
// the board's own, not the programmer's board_lines.h: the model must not
// take the protocol's reading of the port on trust. Their namespace is their
// own too, as both libraries link into one program.

#include <cstdint>

namespace tarvello::simulated_lines {

// The port inverts control bits 0, 1 and 3 on the way to the connector.
inline constexpr std::uint8_t control_inversion = 0x0B;
inline constexpr std::uint8_t direction_input = 0x20;

// Cell fault bits.
inline constexpr std::uint8_t fault_unstable = 0x01;
inline constexpr std::uint8_t fault_stuck = 0x02;

// The four control lines' levels (1 = high) from the control register byte.
constexpr std::uint8_t line_levels(std::uint8_t control) {
    return static_cast<std::uint8_t>((control & 0x0F) ^ control_inversion);
}

// A well-spread hash: cell thresholds from the seed, an unstable cell's noise.
constexpr std::uint32_t mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

} // namespace tarvello::simulated_lines
