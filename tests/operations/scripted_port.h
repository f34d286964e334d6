#pragma once

#include "ports/port.h"
#include "protocol/programmer.h"

#include <cstdint>
#include <deque>

namespace tarvello::testing {

// A port whose data reads come from a script. In bidirectional mode the
// programmer reads the data register exactly once per read_byte and nowhere
// else, so the script is the sequence of bytes the chip "delivers". When the
// script runs out, every further read gives `fallback`, or, with
// `echo_data`, the last byte written to the data register, which is the byte
// just programmed: a chip on which every byte takes at once.
class ScriptedPort final : public Port {
public:
    std::deque<std::uint8_t> script;
    std::uint8_t fallback = 0xFF;
    bool echo_data = false;
    // Reads that give 0xFF before `script`, `fallback` or the echo take
    // over: an erased chip as the write's check before its first pulse
    // reads it.
    int blank_reads = 0;
    // Status register as read; 0x40 is the board's end-of-pulse acknowledge.
    std::uint8_t status = 0x40;
    int data_reads = 0;

    void write_data(std::uint8_t value) override { last_data_ = value; }
    void write_control(std::uint8_t) override {}
    std::uint8_t read_data() override {
        ++data_reads;
        if (blank_reads > 0) {
            --blank_reads;
            return 0xFF;
        }
        if (!script.empty()) {
            const std::uint8_t value = script.front();
            script.pop_front();
            return value;
        }
        return echo_data ? last_data_ : fallback;
    }
    std::uint8_t read_status() override { return status; }
    std::uint8_t read_control() override { return 0; }

private:
    std::uint8_t last_data_ = 0;
};

// A programmer over `port` as detection leaves it for a bidirectional board.
inline void make_bidirectional(Programmer& programmer, std::int32_t chip_type) {
    programmer.board_mode = BoardMode::bidirectional;
    programmer.chip_type = static_cast<ChipType>(chip_type);
}

} // namespace tarvello::testing
