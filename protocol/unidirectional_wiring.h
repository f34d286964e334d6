#pragma once

#include "protocol/board_wiring.h"

#include <array>
#include <cstdint>

namespace tarvello {

// What a unidirectional register write does with the value; the codes are
// the high bits of the command nibble the board takes from the control lines.
enum class RegisterOperation : std::uint8_t {
    load = 4,        // all four bits
    set_bits = 8,    // the bits set in the value go high, the others stay
    clear_bits = 12, // the bits clear in the value go low, the others stay
};

// The unidirectional board: eight 4-bit registers, loaded over the control
// lines, with the chip's data coming back on them too.
//
// Data line D0 is the strobe, D1 low selects registers 0-3 and D2 low
// registers 4-7. The board takes the command (operation and register number)
// from the control lines when the strobe falls, the value when it rises.
//
//   register 0, 1  the byte to program, low and high nibble; read on the
//                  control lines with the read command
//   register 2     bit 0 /OE, bit 1 /CE, bit 2 the A14 line (pin 27), bit 3
//                  the A15 line (pin 1)
//   register 3     bit 0 Vpp on pin 1, bit 1 Vpp on pin 22, bit 2 the pulse
//                  request, bit 3 high in operation
//   register 4-7   address bits 0-3, 4-7, 8-11, 12-15
class UnidirectionalWiring final : public BoardWiring {
public:
    explicit UnidirectionalWiring(Port& port);

    void forget() override;
    void drive_line(SocketLine line, SocketLevels levels) override;
    void load_address(std::uint16_t address) override;
    void drive_data(std::uint8_t value) override;
    void select_chip(ChipSelect select) override;
    void request_pulse(std::uint8_t pulse_code) override;
    void end_pulse() override;
    std::uint8_t read_byte() override;
    void hold_erased_data() override;
    bool answers() override;
    void reset(std::uint8_t reset_lines) override;
    bool reset_loads_address() const override { return true; }
    bool reads_data_lines() const override { return false; }

    // One register write, left out when the copy says it changes nothing.
    void write_register(std::uint8_t reg, RegisterOperation operation, std::uint8_t value);
    void load_register(std::uint8_t reg, std::uint8_t value) {
        write_register(reg, RegisterOperation::load, value);
    }
    void set_bits(std::uint8_t reg, std::uint8_t mask) {
        write_register(reg, RegisterOperation::set_bits, mask);
    }
    void clear_bits(std::uint8_t reg, std::uint8_t mask) {
        write_register(reg, RegisterOperation::clear_bits, mask);
    }
    // One nibble of the chip's data (1 high, 0 low) off the control lines.
    std::uint8_t read_nibble(std::uint8_t which);

private:
    // Bit by bit, because the set-bits and clear-bits operations give a few
    // bits of a register whose others are not known.
    std::array<Held, 8> held_{};
};

} // namespace tarvello
