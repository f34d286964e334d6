#pragma once

#include "protocol/programmer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvello {

// The chip loops and their results, shared by the windows and the command
// line. Nothing here knows of widgets: a loop reports to a ProgressSink and
// runs inside run_on_board, which checks the board around it and resets it.
// The front ends run them through ChipSession (chip_session.h), which judges
// the board and the loop's result into one outcome for both to word.
//
// Stopping. Between two bytes every loop asks its sink's cancelled(); when
// it says yes the loop stops before the next address is driven and returns
// a cancelled result naming that address. A write asks only between bytes,
// so a byte's pulses are never cut short by Cancel. A signal is different
// (the program is about to end): set Programmer::interrupt to the signal
// flag (stop_signals.h) and the end-of-pulse wait ends a pulse under way at
// once; let cancelled() also return that flag so the loop then stops.

// Receives the chip address an operation has reached and answers whether
// the user (or a signal) asked it to stop.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // Called for every address that is a multiple of the loop's reporting
    // step, before the address is driven onto the chip.
    virtual void report(std::int32_t address) = 0;
    // Asked before every byte. Keep it cheap: a flag, no port traffic.
    virtual bool cancelled() { return false; }
    // A read that goes over its range more than once says which pass
    // (1 .. passes) starts, so a display can show the whole of the work;
    // the addresses of each pass are reported from the range's start again.
    virtual void begin_pass(int /*pass*/, int /*passes*/) {}
};

// A sink that ignores every report and never cancels, for callers without a
// display.
class NullProgress final : public ProgressSink {
public:
    void report(std::int32_t) override {}
};

inline constexpr std::int32_t read_report_step = 100;
inline constexpr std::int32_t write_report_step = 10;

// What every cell of an erased chip reads.
inline constexpr std::uint8_t blank_value = 0xFF;

// --- results -------------------------------------------------------------------
//
// Every result carries its outcome and the chip address it concerns:
//   a verdict on a byte (not empty, unstable, did not take, differs): that byte;
//   cancelled: the first address not handled (the loop stopped before it);
//   port_error: the address whose byte met the failure; port_error holds the
//   backend's reason.
// A result compares equal to its outcome, so `result == WriteOutcome::success`
// reads as it says.

enum class EmptyTestOutcome { empty, not_empty, read_error, cancelled, port_error };

struct EmptyTestResult {
    EmptyTestOutcome outcome = EmptyTestOutcome::empty;
    std::int32_t address = 0;
    // not_empty: the byte the chip holds there.
    std::uint8_t value = blank_value;
    std::string port_error;

    friend bool operator==(const EmptyTestResult& r, EmptyTestOutcome o) { return r.outcome == o; }
};

// How many times a read goes over its range. One pass is a plain read;
// from two on the passes are compared, so a cell that a badly seated chip,
// a weak output or a sagging supply makes flicker is caught instead of
// ending up in a dump as one of its values.
inline constexpr int single_read = 1;
inline constexpr int verified_read = 2;
inline constexpr int most_read_passes = 16;
// A cell whose passes disagree is read again, up to this many times, until
// two reads in a row agree.
inline constexpr int read_again_tries = 2;

// A cell that gave no two reads in a row alike.
struct UnstableCell {
    std::int32_t address = 0;
    // Every read of it: the passes' first, then the reads again.
    std::vector<std::uint8_t> reads;
    // The value read most often (the earliest of equals), which the read keeps.
    std::uint8_t kept = 0;

    bool operator==(const UnstableCell&) const = default;
};

enum class ReadOutcome {
    complete,
    // Went through the range, but `unstable` holds cells that never read
    // the same twice in a row; dest holds the value each read most often.
    unstable,
    cancelled,
    port_error,
};

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::complete;
    std::int32_t address = 0;
    std::string port_error;
    // The range's bytes, and the passes over it.
    std::int32_t count = 0;
    int passes = single_read;
    // Cells whose passes disagreed but which then read the same twice in a row.
    std::int32_t read_again = 0;
    std::vector<UnstableCell> unstable;

    friend bool operator==(const ReadResult& r, ReadOutcome o) { return r.outcome == o; }
};

enum class WriteOutcome {
    success,
    write_error,   // the byte did not read back as wanted after `pulses` pulses
    pulse_timeout, // the board did not end a programming pulse
    cancelled,     // stopped between bytes; interrupted: a signal cut a pulse short
    port_error,
    // The read before the first pulse found bytes that would need a bit
    // back from 0 to 1: nothing was pulsed. address, read (what the chip
    // holds there), wanted: the first of them; in_the_way: how many.
    not_blank,
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::success;
    std::int32_t address = 0;
    std::uint8_t wanted = 0;
    std::uint8_t read = 0;
    int pulses = 0;
    // write_error: the board's acknowledge line is stuck high, so the byte's
    // pulses were ended as soon as they were asked for and none was given.
    // The board is at fault, not the chip.
    bool acknowledge_stuck_high = false;
    // cancelled by a signal while the byte at `address` was being pulsed:
    // that byte may hold some of its zero bits.
    bool interrupted = false;
    // The range's first address, and the last address that took its value
    // (-1 when none did): start .. last_programmed hold the image.
    std::int32_t start = 0;
    std::int32_t last_programmed = -1;
    // not_blank: the bytes of the range that cannot take their value.
    std::int32_t in_the_way = 0;
    // The loop stopped (cancelled, port error) in the read before the
    // first pulse: no byte was pulsed at all.
    bool before_first_pulse = false;
    std::string port_error;

    friend bool operator==(const WriteResult& r, WriteOutcome o) { return r.outcome == o; }
};

enum class CompareOutcome { equal, not_equal, cancelled, port_error };

// One byte where the chip and the image differ.
struct ByteDifference {
    std::int32_t address = 0;
    std::uint8_t chip = 0;
    std::uint8_t image = 0;

    bool operator==(const ByteDifference&) const = default;
};

// The compare reads on past the first difference to the end of the range
// (the same single read per address) to count the differing bytes.
struct CompareResult {
    CompareOutcome outcome = CompareOutcome::equal;
    // not_equal: the first difference; cancelled, port_error: as above.
    std::int32_t address = 0;
    // Bytes that differed in the part compared (up to the stop when cancelled).
    std::int32_t differences = 0;
    // The first difference, valid when differences > 0.
    std::int32_t first_difference = 0;
    std::uint8_t chip_byte = 0;
    std::uint8_t image_byte = 0;
    // Every difference, in address order (up to the stop when cancelled).
    std::vector<ByteDifference> listed;
    std::string port_error;

    friend bool operator==(const CompareResult& r, CompareOutcome o) { return r.outcome == o; }
};

// --- the board around a command --------------------------------------------------
//
// Floating status lines of an unplugged cable read as an acknowledge and
// its data lines as 0xFF, so without a look at the board first an empty
// test would pass and a write of 0xFF bytes succeed on nothing. Every chip
// command therefore runs through run_on_board, which looks at the board
// before the loop and once more after it; a result that came with a board
// that did not answer is not a result.

enum class BoardCheck {
    answers,
    no_answer,        // the detection's echo did not come back
    read_back_broken, // the data lines read what the port drove, not the board
};

// The detection's echo (no full probe). With `before_write` on a
// bidirectional board also the read-back path: two different patterns are
// driven with the chip's outputs off and the lines turned to input; a port
// that cannot turn them reads the pattern back, and its verify would pass
// bytes that never took.
BoardCheck check_board(Programmer& programmer, bool before_write);

// What happened to the board around one chip loop, beside the loop's own
// result.
struct BoardRun {
    // The check before the loop; the loop ran only when the board answered.
    BoardCheck before = BoardCheck::answers;
    // The board's echo after the loop. Not asked when the loop met a port
    // failure: that result is a port error whatever the board says.
    bool answered_after = true;
    // A port failure still standing after the loop and the reset; empty
    // when every access went through.
    std::string port_failure;

    bool ran() const { return before == BoardCheck::answers; }
    // The loop's result may be believed (and a read adopted).
    bool counts() const { return ran() && answered_after; }
    // Whether the board answered the last look at it, for the hardware
    // status: a port that cannot read back is still a board that answers.
    bool board_answered() const { return before != BoardCheck::no_answer && answered_after; }
};

// One chip command on the board, for every front end: checks the board
// (with the read-back path when `writes`), runs `loop` only when it
// answers, asks the echo once more after it (a cable pulled during the loop
// leaves floating lines that look like a board at work), and resets the
// board on every path, so whatever ended the command leaves the
// programming voltage off. `loop` runs the chip loop with the front end's
// progress display up and takes the display down again.
BoardRun run_on_board(Programmer& programmer, bool writes, const std::function<void()>& loop);

// --- the loops -----------------------------------------------------------------
//
// They do not reset the board: run_on_board does, after the caller's loop
// has hidden its progress display. A port failure (Programmer::port_error) ends a
// loop after the byte that met it.

// Every address 0 .. chip size - 1, six reads each.
EmptyTestResult empty_test(Programmer& programmer, ProgressSink& progress);

// Chip addresses start .. start+count-1 into dest[0 .. count-1], `passes`
// times over (1 to most_read_passes; verified_read by default). The cells
// whose passes do not all agree are read again (read_again_tries) until two
// reads in a row agree, and keep that value; the others are named in
// `unstable` and keep the value they read most often. On cancelled and
// port_error, dest holds only part of the range: do not use it.
ReadResult read_chip(Programmer& programmer, std::int32_t start, std::int32_t count,
                     std::uint8_t* dest, ProgressSink& progress, int passes = verified_read);

// Programs source[0 .. count-1] at chip addresses chip_start on; stops at
// the first byte that does not take its value. Before the first pulse it
// reads the range once: a pulse can only clear bits, so a byte whose chip
// value lacks a bit the image needs ((chip & wanted) != wanted) can never
// take it, and pulsing the bytes around it would only damage a chip that
// holds something else. Then nothing is pulsed (WriteOutcome::not_blank).
// Bytes that only lose bits, or hold their value already, are fine.
WriteResult write_chip(Programmer& programmer, std::int32_t chip_start, std::int32_t count,
                       const std::uint8_t* source, ProgressSink& progress);

// Compares source[0 .. count-1] with the chip from chip_start on.
CompareResult compare_chip(Programmer& programmer, std::int32_t chip_start, std::int32_t count,
                           const std::uint8_t* source, ProgressSink& progress);

} // namespace tarvello
