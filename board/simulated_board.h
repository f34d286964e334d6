#pragma once

#include "programmer/board_mode.h"
#include "programmer/chip_type.h"
#include "programmer/port.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello {

// Faults of the board or the port that can be switched on to see how the
// program copes with them.
struct BoardFaults {
    // Nothing on the connector: writes go nowhere and the status lines float.
    bool no_board = false;
    // What the status register reads with no board (floating inputs).
    std::uint8_t floating_status = 0x7F;
    // The board never raises the acknowledge line (status 0x40).
    bool no_acknowledge = false;
    // The port cannot switch its data lines to input: a read in input mode
    // returns the last value written to the data register.
    bool data_lines_unreadable = false;
};

// A programming board with an EPROM in its socket, as the port sees it:
// every write is taken as the board's logic would take it, and every read
// returns the levels the board and the chip put on the lines.
//
// Unidirectional wiring: data line D0 is the strobe, D1 selects registers
// 0-3 and D2 registers 4-7 (both active low). The command (register number
// and operation) is taken from the control lines when the strobe falls, the
// value when it rises. The read operation on register 0 or 1 pulls the
// control lines low where the chip's data nibble has a 0, for as long as the
// strobe is low.
//
// Bidirectional wiring: control lines 0-2 carry a latch number or value, and
// line 3 is the strobe: its falling edge selects a latch, its rising edge
// loads the selected one. Latch 7 bits 0 and 1 make the low and high address
// latches follow the data lines.
//
// The socket: pin 27 is the "A14 line" (/PGM on 2764 and 27128, A14 above),
// pin 1 the "A15 line" (Vpp on 2764 to 27256, A15 on the 27512), pin 22 the
// chip's /OE (and Vpp of the 27512). Address lines the chip does not have are
// not connected. A programming pulse clears the bits that are 0 in the data
// on the chip's data lines, but only with the programming voltage and the
// control pins the chip needs; each bit needs its own number of pulses,
// fixed from the seed, and never turns from 0 back to 1.
class SimulatedBoard : public Port {
public:
    explicit SimulatedBoard(BoardMode mode = BoardMode::bidirectional,
                            ChipType chip = ChipType::eprom_27512, std::uint32_t seed = 1);

    // --- Port ------------------------------------------------------------------
    void write_data(std::uint8_t value) override;
    void write_control(std::uint8_t value) override;
    std::uint8_t read_data() override;
    std::uint8_t read_status() override;
    std::uint8_t read_control() override;

    // --- setup -----------------------------------------------------------------
    BoardMode mode() const { return mode_; }
    ChipType chip() const { return chip_; }
    BoardFaults faults;
    // Status reads after a pulse request before the acknowledge line rises.
    std::uint32_t acknowledge_delay = 0;
    // The most pulses a bit may need (1-255). Each bit needs 1 to this many.
    void set_max_pulses(std::uint8_t max_pulses);
    // A cell whose reads return a different value every time.
    void set_unstable_cell(std::int32_t address, bool on = true);
    // A cell that no pulse changes.
    void set_stuck_cell(std::int32_t address, bool on = true);

    // --- the chip --------------------------------------------------------------
    std::int32_t chip_size() const { return static_cast<std::int32_t>(cells_.size()); }
    std::uint8_t chip_byte(std::int32_t address) const;
    // Puts a value into a cell directly, as a chip programmed elsewhere would
    // hold it.
    void set_chip_byte(std::int32_t address, std::uint8_t value);
    bool is_blank() const;
    // UV erase: every cell 0xFF again.
    void erase();
    // The pulses a cell needs before every bit of `value` is programmed,
    // starting from the erased state.
    std::uint32_t pulses_needed(std::int32_t address, std::uint8_t value) const;

    // Image files hold the chip's bytes, raw, chip-size long. A shorter file
    // fills the start of the chip and leaves the rest erased; a longer one is
    // refused, since its tail would be lost. Both return an empty text on
    // success, else the reason.
    std::string load_image(const std::string& path);
    std::string save_image(const std::string& path) const;

    // --- the board's storage, for tests -----------------------------------------
    std::uint8_t register_value(int reg) const { return registers_[reg & 7]; }
    std::uint8_t latch_value(int latch) const { return latches_[latch & 7]; }
    // The 16 address bits the board puts out (registers 4-7 or the two
    // address latches), before the socket drops the ones the chip lacks.
    std::uint16_t board_address() const { return socket().address; }

    // --- counters --------------------------------------------------------------
    // Pulses the program asked for (pulse request bit rising), in any state.
    std::uint64_t pulse_requests() const { return pulse_requests_; }
    // Pulses that reached a cell with the right voltages and pins.
    std::uint64_t programming_pulses() const { return programming_pulses_total_; }
    std::uint32_t programming_pulses(std::int32_t address) const;
    // Every call of the five register operations.
    std::uint64_t port_accesses() const { return port_accesses_; }
    void reset_counters();

private:
    struct Socket {
        bool output_enable_low;
        bool chip_enable_low;
        bool pin27_high;
        bool pin1_high;
        std::uint8_t pulse; // bit 0 Vpp on pin 1, bit 1 Vpp on pin 22, bit 2 request
        std::uint16_t address;
    };

    Socket socket() const;
    std::int32_t cell_address(const Socket& s) const;
    bool chip_outputs_enabled(const Socket& s) const;
    bool programming_conditions(const Socket& s) const;
    std::uint8_t read_cell(std::int32_t cell);
    std::uint8_t chip_bus();
    std::uint8_t programming_data(const Socket& s) const;
    std::uint8_t bit_threshold(std::int32_t cell, int bit) const;
    void pulse_value_changed(std::uint8_t old_pulse, std::uint8_t new_pulse);
    void apply_pulse();
    void uni_strobe_edge(std::uint8_t old_data, std::uint8_t new_data);
    void follow_address_latches();

    BoardMode mode_;
    ChipType chip_;
    std::uint32_t seed_;
    std::uint8_t max_pulses_ = 20;

    // Port side.
    std::uint8_t data_ = 0x00;
    std::uint8_t control_ = 0x00;

    // Unidirectional registers and the command latched at the strobe's fall.
    std::uint8_t registers_[8] = {};
    std::uint8_t command_ = 0;

    // Bidirectional latches.
    std::uint8_t latches_[8] = {};
    std::uint8_t selected_latch_ = 0;
    std::uint8_t address_low_ = 0;
    std::uint8_t address_high_ = 0;

    // Acknowledge line.
    bool pulse_active_ = false;
    bool acknowledge_ = false;
    std::uint32_t acknowledge_countdown_ = 0;

    // The chip.
    std::vector<std::uint8_t> cells_;
    std::vector<std::uint8_t> charge_; // pulses received per bit, 8 per cell
    std::vector<std::uint8_t> cell_faults_;
    std::vector<std::uint32_t> cell_pulses_;
    std::uint32_t noise_ = 0x9E3779B9u;

    std::uint64_t pulse_requests_ = 0;
    std::uint64_t programming_pulses_total_ = 0;
    std::uint64_t port_accesses_ = 0;
};

} // namespace tarvello
