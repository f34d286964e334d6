#pragma once

#include "simulator/simulated_board.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace tarvello::board_test {

// Raw port traffic for driving the simulated board directly, without the
// programmer: register writes, latch writes and reads, byte for byte as the
// board's logic takes them.
struct Wire {
    SimulatedBoard& board;

    // A list of writes: {'D', 0x07} to the data register, {'C', 0x0C} to
    // the control register.
    void send(std::initializer_list<std::pair<char, std::uint8_t>> writes) {
        for (const auto& [reg, value] : writes) {
            if (reg == 'D')
                board.write_data(value);
            else
                board.write_control(value);
        }
    }

    // Unidirectional register write: command on the falling strobe, value on
    // the rising one, with the group select of the register held low.
    void reg(int r, int value, int operation) {
        const auto g = static_cast<std::uint8_t>((r >> 2) ? 0x02 : 0x04);
        board.write_data(0x07);
        board.write_control(static_cast<std::uint8_t>((operation + (r & 3)) ^ 0x0B));
        board.write_data(g);
        board.write_control(static_cast<std::uint8_t>(value ^ 0x0B));
        board.write_data(static_cast<std::uint8_t>(g + 1));
        board.write_data(0x07);
    }
    void load(int r, int value) { reg(r, value, 4); }

    // Unidirectional read of chip data nibble `which` (register 0 or 1):
    // returns the raw control byte read while the board drives the lines.
    std::uint8_t nibble_raw(int which) {
        board.write_data(0x05);
        board.write_control(static_cast<std::uint8_t>((which & 3) ^ 0x0B));
        board.write_data(0x04);
        board.write_control(0x04);
        const std::uint8_t b = board.read_control();
        board.write_data(0x05);
        board.write_data(0x07);
        return b;
    }
    std::uint8_t nibble(int which) {
        return static_cast<std::uint8_t>((nibble_raw(which) & 0x0F) ^ 0x0B);
    }

    // Polls the status register until the acknowledge rises, as the
    // protocol does between a pulse request and its end. False when it did
    // not rise within `limit` reads.
    bool wait_acknowledge(int limit = 1000) {
        for (int i = 0; i < limit; ++i)
            if (board.read_status() & 0x40)
                return true;
        return false;
    }

    // Bidirectional latch write: select on line 3 falling, load on it rising.
    void latch(int n, int value) {
        board.write_control(0x03);
        board.write_control(static_cast<std::uint8_t>((n + 8) ^ 0x0B));
        board.write_control(static_cast<std::uint8_t>(n ^ 0x0B));
        board.write_control(static_cast<std::uint8_t>(value ^ 0x0B));
        board.write_control(static_cast<std::uint8_t>((value + 8) ^ 0x0B));
    }
    void bi_address(std::uint16_t a) {
        board.write_data(static_cast<std::uint8_t>(a & 0xFF));
        latch(7, 5);
        latch(7, 4);
        board.write_data(static_cast<std::uint8_t>(a >> 8));
        latch(7, 6);
        latch(7, 4);
    }
    // Data register read in input mode with latch 4 at `chip_control`.
    std::uint8_t bi_read(int chip_control = 0) {
        latch(4, chip_control);
        board.write_control(0x23);
        const std::uint8_t r = board.read_data();
        latch(4, 3);
        return r;
    }
};

// A value per address that tells the cells apart.
inline std::uint8_t pattern(std::int32_t a) {
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(a) * 2654435761u) >> 24);
}

inline void fill_pattern(SimulatedBoard& board) {
    for (std::int32_t a = 0; a < board.chip_size(); ++a)
        board.set_chip_byte(a, pattern(a));
}

} // namespace tarvello::board_test
