#pragma once

#include "ports/port.h"
#include "protocol/bidirectional_wiring.h"
#include "protocol/board_mode.h"
#include "protocol/board_wiring.h"
#include "protocol/chip_table.h"
#include "protocol/unidirectional_wiring.h"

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

// The chip commands over one port: detection, addressing with the two
// type-dependent socket lines, byte read and byte programming. What a chip
// type does with its lines comes from its row of the chip table; how the
// board carries it out comes from the wiring the board mode names (see
// board_wiring.h). All state the protocol needs lives here, so a test can
// build a fresh programmer over any port.
class Programmer {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit Programmer(Port& port, Protocol protocol = Protocol::fast);

    // --- state -------------------------------------------------------------
    // The board found at start; none also after a wrong board. A
    // unidirectional board is driven through the unidirectional wiring,
    // anything else through the bidirectional one (whose echo is also what
    // the board check asks a board of no usable mode).
    BoardMode board_mode = BoardMode::none;
    // The chip type the user selected.
    ChipType chip_type = ChipType::eprom_2764;
    // The levels the two type-dependent lines are meant to have, as the last
    // set_address left them.
    bool a14_line = false;
    bool a15_line = false;

    // The fast protocol's erased-byte shortcut on its own, so that a test can
    // look at it alone; the other shortcut is the wirings' (skip_held_writes).
    bool skip_erased_bytes = true;
    void set_protocol(Protocol protocol);
    Protocol protocol() const;

    // Forget what the board's registers and latches were last given, so the
    // next write of each goes out whatever its value. For a board whose state
    // may have changed behind the program's back: power cycled, replugged,
    // a port call that failed. Every chip loop starts with it, and a change
    // of board_mode does it too.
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

    // --- the wirings ----------------------------------------------------------
    // The wiring board_mode names. A change of board_mode since the last call
    // forgets what both copies hold: a new detection result may mean a
    // different board.
    BoardWiring& wiring();
    // Each wiring by itself, for the detection and for tests that give one
    // register or latch a value behind the chip algorithms' back.
    UnidirectionalWiring& unidirectional_wiring() { return unidirectional_; }
    BidirectionalWiring& bidirectional_wiring() { return bidirectional_; }
    // Whether the board in use returns chip data on the port's data lines,
    // which must then read back what the board drives (probe_bidirectional).
    bool reads_data_lines() { return wiring().reads_data_lines(); }

    // --- detection ----------------------------------------------------------
    // The bidirectional board's read-back probe: the board's pull-ups (0xFF)
    // on a port that really reads its data lines, `pattern` again on one
    // stuck in output.
    std::uint8_t probe_bidirectional(std::uint8_t pattern = 0x00);
    BoardMode detect_hardware();
    // The detection's echo alone, in the mode found: a board that is still
    // there and powered answers it; floating lines of an unplugged cable
    // do not.
    bool board_answers();

    // --- addressing ---------------------------------------------------------
    // Gives one of the two lines a level; the other keeps the level its flag
    // holds.
    void drive_line(SocketLine line, bool high);
    void set_address(std::int32_t address);
    void reset_programmer();

    // --- byte read and programming ------------------------------------------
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
    // The detection's probes, run with every write going out.
    BoardMode probe_board();

    Port& port_;
    UnidirectionalWiring unidirectional_;
    BidirectionalWiring bidirectional_;
    // The mode the wirings' copies were taken under.
    BoardMode wiring_mode_ = BoardMode::none;

    // The last pulse's wait found the acknowledge high at its first read,
    // without ever seeing it low.
    bool acknowledged_at_first_read_ = false;
};

} // namespace tarvello
