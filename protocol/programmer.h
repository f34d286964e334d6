#pragma once

#include "ports/port.h"
#include "protocol/board_mode.h"
#include "protocol/chip_table.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace tarvello {

// How much port traffic the programmer gives. `fast` leaves out what cannot
// change what the chip sees at a read or a pulse: a register or latch write
// of the value it already holds, and the pulses for a byte that is to stay
// erased (0xFF). `exact` writes every register and latch for every address
// and pulses every byte, for a board that needs the full sequence.
enum class Protocol { fast, exact };

// The board protocol over one port: register and latch writes, detection,
// addressing with the two type-dependent socket lines, byte read and byte
// programming. All state the protocol needs lives here, so a test can build
// a fresh programmer over any port.
class Programmer {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit Programmer(Port& port, Protocol protocol = Protocol::fast);

    // --- state -------------------------------------------------------------
    bool unidirectional_mode = false;
    bool a14_line = false;
    bool a15_line = false;
    // The board found at start; none also after a wrong board.
    BoardMode board_mode = BoardMode::none;
    // The chip type the user selected.
    ChipType chip_type = ChipType::eprom_2764;

    // The two shortcuts of the fast protocol, each on its own so a test can
    // look at one alone. Both false is the exact protocol.
    bool skip_redundant_writes = true;
    bool skip_erased_bytes = true;
    void set_protocol(Protocol protocol);
    Protocol protocol() const;

    // Forget what the board's registers and latches were last given, so the
    // next write of each goes out whatever its value. For a board whose state
    // may have changed behind the program's back: power cycled, replugged,
    // a port call that failed. Every chip loop starts with it.
    void forget_board_state();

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
    bool port_failed() const { return port_.failed(); }
    // What the board holds after a failed call is not known either.
    void clear_port_error() {
        port_.clear_error();
        forget_board_state();
    }

    // --- unidirectional registers ------------------------------------------
    void register_write(std::uint8_t reg, std::uint8_t value, std::uint8_t operation);
    void load_register(std::uint8_t reg, std::uint8_t value);
    void or_register(std::uint8_t reg, std::uint8_t mask);
    void and_register(std::uint8_t reg, std::uint8_t mask);

    // --- bidirectional latches ---------------------------------------------
    void select_latch(std::uint8_t number);
    void write_latch(std::uint8_t value);
    // select_latch then write_latch, left out when the latch holds the value.
    void load_latch(std::uint8_t number, std::uint8_t value);
    void clock_address_latch(std::uint8_t which);

    std::uint8_t read_status(std::uint8_t mask);

    // --- detection ----------------------------------------------------------
    bool probe_unidirectional();
    // Drives `pattern` with the chip's outputs off, turns the data lines to
    // input and returns what they read: the board's pull-ups (0xFF) on a
    // port that really reads, the pattern again on one stuck in output.
    std::uint8_t probe_bidirectional(std::uint8_t pattern = 0x00);
    BoardMode detect_hardware();
    // The detection's echo alone, in the mode found: a board that is still
    // there and powered answers it; floating lines of an unplugged cable
    // do not.
    bool board_answers();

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
        // wrong_value only: the acknowledge line, not the chip, failed the
        // byte. It read high at the last status read with no pulse
        // requested, and every pulse of the trying phase found it already
        // high at the first status read after the request, so each wait
        // ended at once and the request fell before the board's timer had
        // run: no pulse was given at all.
        bool acknowledge_stuck_high = false;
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
    bool echo_low();
    bool echo_high();
    // Raise or lower the line to the level its flag holds.
    void drive_a14_line();
    void drive_a15_line();
    // The detection's probes, run with every write going out.
    BoardMode probe_board();
    // One address byte into the low (1) or high (2) address latch.
    void load_address_latch(std::uint8_t which, std::uint8_t byte);

    // What the program knows of one register or latch: the bits in `known`
    // hold the levels in `value`; the others are not known.
    struct Held {
        std::uint8_t value = 0;
        std::uint8_t known = 0;
    };
    // Whether giving the bits `touched` of a storage the levels of `target`
    // would change nothing, so the write can be left out; and in any case
    // records those bits as known. Drops the whole copy first when the
    // board's mode changed since it was taken.
    bool unchanged_by(Held& held, std::uint8_t touched, std::uint8_t target);
    void check_board_mode();

    Port& port_;

    // What each board register (unidirectional) or latch (bidirectional)
    // and the two address latches were last given. Kept by every write,
    // whether or not the shortcut is on, so that the copy is right from the
    // first write after a reset. It is only a copy: the board is never read
    // back. Bit by bit, because the set-bits and clear-bits operations of
    // register 2 give a few bits of a register whose others are not known.
    std::array<Held, 8> held_{};
    std::array<Held, 2> held_address_{};
    std::uint8_t selected_latch_ = 0;
    // The wiring the copy was taken for; a change of mode drops it.
    bool held_unidirectional_ = false;
    BoardMode held_board_mode_ = BoardMode::none;
    // Detection probes an unknown board: nothing is left out while it runs.
    bool probing_ = false;

    // The acknowledge line as the status reads saw it, kept from the bytes
    // those reads return anyway (no extra port access). Idle: the last read
    // outside a pulse (the detection's and the board check's echo reads),
    // when the line should be low; unknown until one went through.
    enum class Line : std::uint8_t { unknown, low, high };
    Line idle_acknowledge_ = Line::unknown;
    // The last pulse's wait found the acknowledge high at its first read,
    // without ever seeing it low.
    bool acknowledged_at_first_read_ = false;
};

} // namespace tarvello
