#pragma once

#include "protocol/board_wiring.h"

#include <array>
#include <cstdint>

namespace tarvello {

// The bidirectional board: 3-bit latches loaded over the control lines, two
// 8-bit address latches fed from the data lines, and the chip's data read
// back on the data lines with the port in input mode.
//
// Control lines 0-2 carry a latch number or value and line 3 is the strobe:
// its falling edge selects a latch, its rising edge loads the selected one.
//
//   latch 4  bit 0 /OE, bit 1 /CE
//   latch 5  bit 0 the A14 line (pin 27), bit 1 the A15 line (pin 1)
//   latch 6  bit 0 Vpp on pin 1, bit 1 Vpp on pin 22, bit 2 the pulse request
//   latch 7  bit 0 and bit 1 make the low and high address latch follow the
//            data lines; bit 2 is echoed on status bit 4 and stays high in
//            operation
class BidirectionalWiring final : public BoardWiring {
public:
    explicit BidirectionalWiring(Port& port);

    void forget() override;
    void drive_line(SocketLine line, SocketLevels levels) override;
    void load_address(std::uint16_t address) override;
    void drive_data(std::uint8_t value) override;
    void select_chip(ChipSelect select) override;
    void request_pulse(std::uint8_t pulse_code) override;
    void end_pulse() override;
    std::uint8_t read_byte() override;
    bool answers() override;
    void reset(std::uint8_t reset_lines) override;
    bool reset_loads_address() const override { return false; }
    bool reads_data_lines() const override { return true; }

    void select_latch(std::uint8_t number);
    void write_latch(std::uint8_t value);
    // select_latch then write_latch, left out when the copy says the latch
    // holds the value.
    void load_latch(std::uint8_t number, std::uint8_t value);
    // A clock of latch 7 bit 0 (which = 1, the low address latch) or bit 1
    // (2, the high one): it takes what the data lines carry.
    void clock_address_latch(std::uint8_t which);
    // One address byte into the low (1) or high (2) address latch.
    void load_address_latch(std::uint8_t which, std::uint8_t byte);

    // The echo in two halves: status bit 4 follows latch 7's bit 2.
    bool echo_low();
    bool echo_high();
    // Drives `pattern` with the chip's outputs off, turns the data lines to
    // input and returns what they read: the board's pull-ups (0xFF) on a
    // port that really reads, the pattern again on one stuck in output.
    std::uint8_t read_back_probe(std::uint8_t pattern);

private:
    std::array<Held, 8> held_{};
    std::array<Held, 2> held_address_{};
    std::uint8_t selected_latch_ = 0;
};

} // namespace tarvello
