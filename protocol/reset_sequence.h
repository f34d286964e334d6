#pragma once

#include "ports/port.h"
#include "protocol/board_mode.h"
#include "protocol/chip_table.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvello {

// The port writes that bring a board of the given mode, with the given chip
// type selected, to its idle state (pulse request and programming voltage
// off, chip deselected, every latch or register as reset_programmer leaves
// it), in the exact protocol: every write goes out, whatever the board was
// last given, because whoever replays it cannot know what it holds.
//
// It is worked out in advance, while the program runs normally, for the
// two places that must reset the board when the program cannot: a crash
// handler and the guard process left behind by a killed program. Both only
// walk this table, which holds no pointers and needs no memory of its own,
// so it can be copied into a signal handler's reach or down a pipe.
struct ResetSequence {
    enum class Register : std::uint8_t { data = 0, control = 2 };
    struct Write {
        Register reg = Register::data;
        std::uint8_t value = 0;
    };
    // Far more than either wiring's reset writes (about 20).
    static constexpr std::size_t capacity = 120;

    std::array<Write, capacity> writes{};
    std::size_t count = 0;

    bool empty() const { return count == 0; }

    // Gives the writes to `port`, after telling it to trust none of its
    // cached state. Allocates nothing and calls only the port's own
    // writes, so it is fit for a signal handler when the port's writes are
    // (ppdev ioctls and outb are).
    void write_to(Port& port) const;

    // The writes as a TracePort logs them ("W C 0B\n" each) into `out`;
    // returns the bytes used, never more than `size` (whole lines only).
    // Async-signal-safe.
    std::size_t trace_text(char* out, std::size_t size) const;
    // Bytes trace_text needs for the whole table.
    static constexpr std::size_t trace_line_size = 7;
};

// The table for `mode` and `chip`; empty for a mode with no usable board
// (none, wrong hardware), which nothing resets.
ResetSequence reset_sequence(BoardMode mode, ChipType chip);

} // namespace tarvello
