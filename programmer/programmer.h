#pragma once

#include "programmer/board_mode.h"
#include "programmer/chip_type.h"
#include "programmer/port.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace tarvello {

// The board protocol over one port: register and latch writes, detection,
// addressing with the two type-dependent socket lines, byte read and byte
// programming. All state the protocol needs lives here, so a test can build
// a fresh programmer over any port.
class Programmer {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit Programmer(Port& port);

    // --- state -------------------------------------------------------------
    bool unidirectional_mode = false;
    bool a14_line = false;
    bool a15_line = false;
    // The board found at start; none also after a wrong board.
    BoardMode board_mode = BoardMode::none;
    // The chip type the user selected.
    ChipType chip_type = ChipType::eprom_2764;

    // How long program_byte waits for the board's acknowledge before it
    // gives up on a pulse, and the clock it measures that with (tests swap it).
    std::chrono::steady_clock::duration pulse_timeout = std::chrono::seconds(1);
    Clock clock = [] { return std::chrono::steady_clock::now(); };

    // A flag a signal handler raises when the program must end. While it is
    // up the end-of-pulse wait ends a pulse under way at once (the
    // programming voltage goes off) and program_byte gives no more pulses.
    // Null: nothing interrupts a pulse.
    const std::atomic<bool>* interrupt = nullptr;
    bool interrupted() const {
        return interrupt != nullptr && interrupt->load(std::memory_order_relaxed);
    }

    // The port's failure reason since the last clear, empty while every
    // access went through. Cleared before each chip command, so one failed
    // call does not condemn the commands after it.
    std::string port_error() const { return port_.error(); }
    void clear_port_error() { port_.clear_error(); }

    // --- unidirectional registers ------------------------------------------
    void register_write(std::uint8_t reg, std::uint8_t value, std::uint8_t operation);
    void load_register(std::uint8_t reg, std::uint8_t value);
    void or_register(std::uint8_t reg, std::uint8_t mask);
    void and_register(std::uint8_t reg, std::uint8_t mask);

    // --- bidirectional latches ---------------------------------------------
    void select_latch(std::uint8_t number);
    void write_latch(std::uint8_t value);
    void clock_address_latch(std::uint8_t which);

    std::uint8_t read_status(std::uint8_t mask);

    // --- detection ----------------------------------------------------------
    bool probe_unidirectional();
    std::uint8_t probe_bidirectional();
    BoardMode detect_hardware();

    // --- addressing ---------------------------------------------------------
    void raise_a14_line();
    void lower_a14_line();
    void raise_a15_line();
    void lower_a15_line();
    void set_address(std::int32_t address);
    void reset_programmer();

    // --- byte read and programming ------------------------------------------
    std::uint8_t read_nibble(std::uint8_t which);
    std::uint8_t read_byte();
    // Returns false when the board did not acknowledge within pulse_timeout.
    bool programming_pulse();
    // Returns false when its pulse timed out.
    bool write_byte(std::uint8_t value);

    // How programming one byte ended: `pulses` counts the pulses of the
    // trying phase (up to the one that failed), `read` the last read-back.
    struct ByteProgramming {
        enum class End { verified, wrong_value, no_acknowledge, interrupted };
        End end = End::verified;
        int pulses = 0;
        std::uint8_t read = 0;
    };
    ByteProgramming program_byte_checked(std::uint8_t value);
    bool program_byte(std::uint8_t value) {
        return program_byte_checked(value).end == ByteProgramming::End::verified;
    }

private:
    // On the 2764 and 27128 socket pin 27 (the A14 line) is /PGM.
    bool pgm_on_a14_line() const {
        return chip_type == ChipType::eprom_2764 || chip_type == ChipType::eprom_27128;
    }
    // Raise or lower the line to the level its flag holds.
    void drive_a14_line();
    void drive_a15_line();

    Port& port_;
};

} // namespace tarvello
