// The chip commands above the wirings: the detection, the address lines and
// the reset. Byte reads and programming are in programmer_bytes.cpp.

#include "protocol/programmer.h"

namespace tarvello {

namespace {

// The levels of the two type-dependent lines where the chip has them as
// address lines: bits 14 and 15 of an address from 0 to 65535.
constexpr bool a14_of(std::int32_t address) {
    return (address > 0x3FFF && address < 0x8000) || address > 0xBFFF;
}
constexpr bool a15_of(std::int32_t address) {
    return address > 0x7FFF;
}

} // namespace

Programmer::Programmer(Port& port, Protocol protocol)
    : port_(port), unidirectional_(port), bidirectional_(port) {
    set_protocol(protocol);
    forget_board_state();
}

void Programmer::set_protocol(Protocol protocol) {
    const bool fast = protocol == Protocol::fast;
    unidirectional_.skip_held_writes = fast;
    bidirectional_.skip_held_writes = fast;
    skip_erased_bytes = fast;
}

Protocol Programmer::protocol() const {
    return unidirectional_.skip_held_writes || skip_erased_bytes ? Protocol::fast : Protocol::exact;
}

// --- the wirings -------------------------------------------------------------------

void Programmer::forget_board_state() {
    unidirectional_.forget();
    bidirectional_.forget();
    wiring_mode_ = board_mode;
}

BoardWiring& Programmer::wiring() {
    if (board_mode != wiring_mode_) {
        forget_board_state();
    }
    if (board_mode == BoardMode::unidirectional) {
        return unidirectional_;
    }
    return bidirectional_;
}

// --- detection -----------------------------------------------------------------

std::uint8_t Programmer::probe_bidirectional(std::uint8_t pattern) {
    wiring(); // a change of mode drops the copies first
    return bidirectional_.read_back_probe(pattern);
}

BoardMode Programmer::detect_hardware() {
    // The board is not known yet (there may be none): every probe write goes
    // out, and what the probes leave behind is no state to build on.
    forget_board_state();
    BoardMode result = BoardMode::none;
    {
        const BoardWiring::Probing unidirectional(unidirectional_);
        const BoardWiring::Probing bidirectional(bidirectional_);
        result = probe_board();
    }
    forget_board_state();
    return result;
}

BoardMode Programmer::probe_board() {
    // The unidirectional echo first, then the bidirectional echo and its
    // read-back probe, which tells a port that reads its data lines from one
    // stuck in output.
    if (unidirectional_.answers()) {
        return BoardMode::unidirectional;
    }
    if (!bidirectional_.echo_low()) {
        return BoardMode::none;
    }
    const bool high = bidirectional_.echo_high();
    const std::uint8_t r = bidirectional_.read_back_probe(0x00);
    BoardMode result = BoardMode::none;
    if (r == 0xFF && high) {
        result = BoardMode::bidirectional;
    }
    if (r == 0x00 && high) {
        result = BoardMode::wrong_hardware;
    }
    return result;
}

bool Programmer::board_answers() {
    // Every write of the echo goes out: a board that was replugged holds
    // nothing of what the program last gave it.
    const bool answers = wiring().answers();
    if (!answers) {
        forget_board_state();
    }
    return answers;
}

// --- addressing ------------------------------------------------------------------

void Programmer::drive_line(SocketLine line, bool high) {
    SocketLevels levels{a14_line, a15_line};
    (line == SocketLine::a14 ? levels.a14_high : levels.a15_high) = high;
    wiring().drive_line(line, levels);
}

void Programmer::set_address(std::int32_t address) {
    // A port call that failed may have left any register or latch short of
    // its value: until the port is well again, every write goes out.
    if (port_.failed()) {
        forget_board_state();
    }
    // Pin 27 and pin 1 of the socket mean different things per chip: /PGM
    // and Vpp on the small chips (held high), A14 and A15 where the chip has
    // them. Both are given on every call, the lines that are no address
    // lines first, each group A14 line before A15 line; the fast protocol
    // leaves out the writes of a level the line already has. On the 27256
    // that means latch 5 takes the A15 line with the A14 level the last call
    // left, and then the new A14 level.
    const ChipSpec& row = chip_spec(chip_type);
    const bool a14_address = row.a14_line == LineRole::address;
    const bool a15_address = row.a15_line == LineRole::address;
    for (const bool address_lines : {false, true}) {
        const bool a14_here = a14_address == address_lines;
        const bool a15_here = a15_address == address_lines;
        if (a14_here) {
            a14_line = !address_lines || a14_of(address);
        }
        if (a15_here) {
            a15_line = !address_lines || a15_of(address);
        }
        if (a14_here) {
            drive_line(SocketLine::a14, a14_line);
        }
        if (a15_here) {
            drive_line(SocketLine::a15, a15_line);
        }
    }
    wiring().load_address(static_cast<std::uint16_t>(address));
}

void Programmer::reset_programmer() {
    if (!board_usable(board_mode)) {
        return;
    }
    // The reset is what brings a board of unknown state to idle, so it
    // builds on nothing the copy holds.
    forget_board_state();
    BoardWiring& board = wiring();
    board.reset(chip_spec(chip_type).reset_lines);
    if (!board.reset_loads_address()) {
        set_address(0);
    }
}

} // namespace tarvello
