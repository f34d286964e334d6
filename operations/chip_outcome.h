#pragma once

#include "operations/chip_operations.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvello {

// Which chip loop a command ran.
enum class ChipLoop { empty_test, read, write, compare };

// "reading", "writing", "comparing": what the board was doing when a port
// call failed or it stopped answering. The empty test reads.
const char* chip_loop_word(ChipLoop loop);

// The one verdict on a chip command, for every front end: what the board
// said around the loop (run_on_board's BoardRun) and what the loop found,
// judged together. The window and the terminal only put it into their own
// words; neither judges the board again.
enum class ChipOutcomeKind {
    done,            // empty, read in full, written, equal
    not_empty,       // address, value
    unstable_cell,   // address: the cell does not read the same twice
    did_not_program, // address, wanted, read, pulses, acknowledge_stuck_high
    pulse_timeout,   // address: the board did not end a programming pulse
    // A write's read before the first pulse: the chip holds bits the image
    // needs set at `address` (read, wanted) and at in_the_way - 1 more
    // bytes; nothing was pulsed.
    not_blank,
    // A read went through, but some cells never read the same twice in a
    // row (unstable); the bytes hold the value each read most often.
    unstable_read,
    differs,    // the first difference, the count of differences, every one in differences_listed
    stopped,    // address not handled; interrupted: a signal cut its pulse short
    port_error, // a port call failed in the loop at address; port_failure
    // A port call failed outside the loop, in the board check or the reset:
    // whatever the loop found was never confirmed by an idle board.
    port_error_outside,
    no_board,         // the board did not answer before the loop, which did not run
    read_back_broken, // before a write: the data lines read back what the port drives
    board_lost,       // it answered before the loop but not after: the result does not count
};

struct ChipOutcome {
    ChipLoop loop = ChipLoop::empty_test;
    ChipOutcomeKind kind = ChipOutcomeKind::done;
    // The chip type the command ran with.
    ChipType chip = ChipType::eprom_2764;

    // Where the loop stopped: the byte judged, the first address not
    // handled, the byte that met a port failure; the end of the range when
    // it went through.
    std::int32_t address = 0;
    // not_empty: the byte the chip holds there.
    std::uint8_t value = blank_value;
    // A write's byte: what it should hold, what it read back, the pulses given.
    std::uint8_t wanted = 0;
    std::uint8_t read = 0;
    int pulses = 0;
    bool acknowledge_stuck_high = false;
    // stopped: a signal cut the pulses of the byte at `address` short.
    bool interrupted = false;
    // A write: start .. last_programmed hold the image (-1: nothing was).
    std::int32_t start = 0;
    std::int32_t last_programmed = -1;
    // not_blank: the bytes that cannot take their value.
    std::int32_t in_the_way = 0;
    // A write that stopped in its read before the first pulse: nothing was
    // pulsed, not even the byte at `address`.
    bool before_first_pulse = false;
    // A compare: the bytes that differed (up to a stop), and the first of them.
    std::int32_t differences = 0;
    std::int32_t first_difference = 0;
    std::uint8_t chip_byte = 0;
    std::uint8_t image_byte = 0;
    // Every difference of a compare, in address order.
    std::vector<ByteDifference> differences_listed;
    // The range the loop was given: its bytes.
    std::int32_t count = 0;
    // A read: the passes over the range, the cells that needed reading
    // again and then agreed, and those that never did.
    int passes = single_read;
    std::int32_t read_again = 0;
    std::vector<UnstableCell> unstable;
    // port_error, port_error_outside: the backend's reason.
    std::string port_failure;
    // What the port backend had to say after the command (a trace that
    // stopped, a failed write-back of the simulated chip); empty mostly.
    std::string note;

    // The loop went through to the end of its range (a read's bytes are
    // all there, also with unstable cells), and the board answered around
    // it: its bytes may be used even when a port call failed in the reset
    // after it.
    bool loop_completed = false;
    bool counts = true;
    // Whether the board answered the last look at it, for the hardware
    // status (see BoardRun::board_answered).
    bool board_answered = true;

    bool ok() const { return kind == ChipOutcomeKind::done; }
    // The loop's bytes came through on a board that answered around it.
    bool completed_on_board() const { return loop_completed && counts; }
    // No pulse can help a byte that did not program without one: a byte
    // meant to stay erased is read, not pulsed, and a pulse only clears bits.
    bool no_pulse_can_help() const { return pulses == 0; }
    // The first byte of a write still reads $FF after its pulses: the
    // programming voltage or the chip's select lines of another type do
    // not reach it, the mark of a wrong chip type.
    bool maybe_wrong_type() const {
        return kind == ChipOutcomeKind::did_not_program && !acknowledge_stuck_high && pulses > 0 &&
               read == 0xFF && address == start;
    }
};

// The loop's result as it stands, then the board around it: a port failure
// outside the loop outranks everything but the loop's own port failure
// (that one names the byte), then the check before the loop, then the
// board lost after it, and only then the loop's verdict.
ChipOutcome judge(const BoardRun& run, const EmptyTestResult& result);
ChipOutcome judge(const BoardRun& run, const ReadResult& result);
ChipOutcome judge(const BoardRun& run, const WriteResult& result);
ChipOutcome judge(const BoardRun& run, const CompareResult& result);

} // namespace tarvello
