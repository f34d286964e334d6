// The board protocol: the registers and latches, the detection, the address
// lines and the reset. Byte reads and programming are in programmer_bytes.cpp.

#include "protocol/programmer.h"

#include "protocol/board_lines.h"

namespace tarvello {

using namespace board_lines;

namespace {

// Sets the programmer's probing flag for its lifetime, for probes that may
// run inside one another.
class ProbeScope {
public:
    explicit ProbeScope(bool& probing) : probing_(probing), was_(probing) { probing_ = true; }
    ~ProbeScope() { probing_ = was_; }
    ProbeScope(const ProbeScope&) = delete;
    ProbeScope& operator=(const ProbeScope&) = delete;

private:
    bool& probing_;
    bool was_;
};

// The levels of the two type-dependent lines where the chip has them as
// address lines: bits 14 and 15 of an address from 0 to 65535.
constexpr bool a14_of(std::int32_t address) {
    return (address > 0x3FFF && address < 0x8000) || address > 0xBFFF;
}
constexpr bool a15_of(std::int32_t address) {
    return address > 0x7FFF;
}

} // namespace

Programmer::Programmer(Port& port, Protocol protocol) : port_(port) {
    set_protocol(protocol);
    forget_board_state();
}

void Programmer::set_protocol(Protocol protocol) {
    skip_redundant_writes = protocol == Protocol::fast;
    skip_erased_bytes = protocol == Protocol::fast;
}

Protocol Programmer::protocol() const {
    return skip_redundant_writes || skip_erased_bytes ? Protocol::fast : Protocol::exact;
}

// --- the copy of the board's storage -------------------------------------------

void Programmer::forget_board_state() {
    held_.fill(Held{});
    held_address_.fill(Held{});
    held_unidirectional_ = unidirectional_mode;
    held_board_mode_ = board_mode;
}

void Programmer::check_board_mode() {
    // Registers and latches are different storage on the two wirings, and a
    // new detection result may mean a different board.
    if (unidirectional_mode != held_unidirectional_ || board_mode != held_board_mode_) {
        forget_board_state();
    }
}

bool Programmer::unchanged_by(Held& held, std::uint8_t touched, std::uint8_t target) {
    const bool unchanged = (held.known & touched) == touched &&
                           ((held.value ^ target) & touched) == 0 && skip_redundant_writes &&
                           !probing_;
    held.value = static_cast<std::uint8_t>((held.value & ~touched) | (target & touched));
    held.known = static_cast<std::uint8_t>(held.known | touched);
    return unchanged;
}

// --- unidirectional registers ------------------------------------------------

void Programmer::register_write(std::uint8_t reg, std::uint8_t value, std::uint8_t operation) {
    // The bits the operation gives a level: a load all four, setting bits
    // those of the mask (to 1), clearing bits those outside it (to 0).
    check_board_mode();
    const auto mask = static_cast<std::uint8_t>(value & 0x0F);
    const auto not_mask = static_cast<std::uint8_t>(~value & 0x0F);
    Held& held = held_[reg & 7];
    bool unchanged = false;
    switch (operation) {
    case 4:
        unchanged = unchanged_by(held, 0x0F, mask);
        break;
    case 8:
        unchanged = unchanged_by(held, mask, mask);
        break;
    case 12:
        unchanged = unchanged_by(held, not_mask, 0);
        break;
    default:
        break;
    }
    if (unchanged) {
        return;
    }

    // D1 low selects registers 0-3, D2 low selects 4-7; D0 is the strobe.
    const std::uint8_t group = (reg >> 2) != 0 ? 0x02 : 0x04;
    port_.write_data(data_idle);
    port_.write_control(level(static_cast<std::uint8_t>(operation + (reg & 3))));
    port_.write_data(group);
    port_.write_control(level(value));
    port_.write_data(static_cast<std::uint8_t>(group + 1));
    port_.write_data(data_idle);
}

void Programmer::load_register(std::uint8_t reg, std::uint8_t value) {
    register_write(reg, value, 4);
}

void Programmer::or_register(std::uint8_t reg, std::uint8_t mask) {
    register_write(reg, mask, 8);
}

void Programmer::and_register(std::uint8_t reg, std::uint8_t mask) {
    register_write(reg, mask, 12);
}

// --- bidirectional latches ---------------------------------------------------

void Programmer::select_latch(std::uint8_t number) {
    // The falling edge of line 3 makes the board take the latch number.
    port_.write_control(control_select_start);
    port_.write_control(level(static_cast<std::uint8_t>(number + 8)));
    port_.write_control(level(number));
    selected_latch_ = number & 7;
}

void Programmer::write_latch(std::uint8_t value) {
    // The rising edge of line 3 stores the value. It is value + 8 rather
    // than value | 8: the reset writes 8 once, which yields 0x03 then 0x1B
    // and leaves the interrupt-enable bit set until the next control write.
    port_.write_control(level(value));
    port_.write_control(level(static_cast<std::uint8_t>(value + 8)));
    // Either way the latch takes lines 0-2 of the byte that raised line 3.
    // For 8 that was the first byte, and the second, dropping line 3 again,
    // selected latch 0.
    check_board_mode();
    held_[selected_latch_] = Held{static_cast<std::uint8_t>(value & 7), 0x07};
    if (selected_latch_ == 7) {
        // While a clock bit is high its address latch follows the data
        // lines; only a clock of a known byte makes it known again.
        if ((value & 1) != 0) {
            held_address_[0] = Held{};
        }
        if ((value & 2) != 0) {
            held_address_[1] = Held{};
        }
    }
    if ((value & 8) != 0) {
        selected_latch_ = value & 7;
    }
}

void Programmer::load_latch(std::uint8_t number, std::uint8_t value) {
    check_board_mode();
    Held copy = held_[number & 7];
    if (unchanged_by(copy, 0x07, value)) {
        return;
    }
    select_latch(number);
    write_latch(value);
}

void Programmer::clock_address_latch(std::uint8_t which) {
    // Latch 7 bit 0 clocks the low address latch, bit 1 the high one; bit 2
    // must stay high in operation.
    select_latch(7);
    write_latch(static_cast<std::uint8_t>(which | 4));
    select_latch(7);
    write_latch(4);
}

std::uint8_t Programmer::read_status(std::uint8_t mask) {
    // The end-of-pulse wait polls the port itself; every other status read
    // is taken with no pulse requested, when a working board holds its
    // acknowledge low. A read through a failed port tells nothing.
    const std::uint8_t status = port_.read_status();
    if (!port_.failed()) {
        idle_acknowledge_ = (status & status_acknowledge) != 0 ? Line::high : Line::low;
    }
    return static_cast<std::uint8_t>(status & mask);
}

// --- detection -----------------------------------------------------------------

bool Programmer::probe_unidirectional() {
    const ProbeScope probe(probing_);
    port_.write_control(0x00);
    load_register(3, 0);
    bool answered = false;
    if (read_status(status_echo_uni) == 0) {
        load_register(3, 8);
        answered = read_status(status_echo_uni) == status_echo_uni;
    }
    load_register(3, 8);
    return answered;
}

std::uint8_t Programmer::probe_bidirectional(std::uint8_t pattern) {
    // Output enabled, chip not enabled: nothing drives the data lines, so a
    // port that really reads them sees the pull-ups (0xFF), while a port
    // stuck in output mode reads back its own last byte (0x00).
    const ProbeScope probe(probing_);
    select_latch(4);
    write_latch(2);
    port_.write_data(pattern);
    port_.write_control(control_input);
    const std::uint8_t r = port_.read_data();
    select_latch(4); // its first byte turns the data lines back to output
    write_latch(3);
    return r;
}

BoardMode Programmer::detect_hardware() {
    // The board is not known yet (there may be none): every probe write goes
    // out, and what the probes leave behind is no state to build on.
    forget_board_state();
    BoardMode result = BoardMode::none;
    {
        const ProbeScope probe(probing_);
        result = probe_board();
    }
    forget_board_state();
    return result;
}

BoardMode Programmer::probe_board() {
    BoardMode result = BoardMode::none;
    unidirectional_mode = true;
    if (probe_unidirectional()) {
        return BoardMode::unidirectional;
    }
    unidirectional_mode = false;

    if (!echo_low()) {
        return BoardMode::none;
    }
    const bool high = echo_high();
    const std::uint8_t r = probe_bidirectional();
    if (r == 0xFF && high) {
        result = BoardMode::bidirectional;
    }
    if (r == 0x00 && high) {
        result = BoardMode::wrong_hardware;
    }
    return result;
}

// The bidirectional board's echo: status bit 4 follows latch 7's bit 2.
bool Programmer::echo_low() {
    select_latch(7);
    write_latch(0);
    return read_status(status_echo_bi) == 0;
}

bool Programmer::echo_high() {
    select_latch(7);
    write_latch(4);
    return read_status(status_echo_bi) == status_echo_bi;
}

bool Programmer::board_answers() {
    // Every write of the echo goes out: a board that was replugged holds
    // nothing of what the program last gave it.
    const ProbeScope probe(probing_);
    const bool answers = unidirectional_mode ? probe_unidirectional() : echo_low() && echo_high();
    if (!answers) {
        forget_board_state();
    }
    return answers;
}

// --- addressing ------------------------------------------------------------------

// Latch 5 is written whole (bit 0 the A14 line, bit 1 the A15 line), so in
// bidirectional mode each routine takes the other line's level from its flag.
// Unidirectionally the board's set-bits and clear-bits operations touch one
// bit of register 2 alone.

void Programmer::raise_a15_line() {
    if (unidirectional_mode) {
        or_register(2, 8);
    } else {
        load_latch(5, a14_line ? 3 : 2);
    }
}

void Programmer::lower_a15_line() {
    if (unidirectional_mode) {
        and_register(2, 7);
    } else {
        load_latch(5, a14_line ? 1 : 0);
    }
}

void Programmer::raise_a14_line() {
    if (unidirectional_mode) {
        or_register(2, 4);
    } else {
        load_latch(5, a15_line ? 3 : 1);
    }
}

void Programmer::lower_a14_line() {
    if (unidirectional_mode) {
        and_register(2, 11);
    } else {
        load_latch(5, a15_line ? 2 : 0);
    }
}

void Programmer::drive_a14_line() {
    if (a14_line) {
        raise_a14_line();
    } else {
        lower_a14_line();
    }
}

void Programmer::drive_a15_line() {
    if (a15_line) {
        raise_a15_line();
    } else {
        lower_a15_line();
    }
}

void Programmer::set_address(std::int32_t address) {
    // A port call that failed may have left any register or latch short of
    // its value: until the port is well again, every write goes out.
    if (port_.failed()) {
        forget_board_state();
    }
    // Pin 27 and pin 1 of the socket mean different things per chip: /PGM
    // and Vpp on the small chips (held high), A14 and A15 where the chip has
    // them. Both are given on every call; the fast protocol leaves out the
    // writes of a level the line already has.
    switch (chip_type) {
    case ChipType::eprom_2764:
    case ChipType::eprom_27128:
        a14_line = true;
        a15_line = true;
        raise_a14_line();
        raise_a15_line();
        break;
    case ChipType::eprom_27256:
        a15_line = true;
        raise_a15_line(); // latch 5 still takes the A14 level the last call left
        a14_line = a14_of(address);
        drive_a14_line();
        break;
    case ChipType::eprom_27512:
        a14_line = a14_of(address);
        a15_line = a15_of(address);
        drive_a14_line();
        drive_a15_line();
        break;
    }

    const auto a = static_cast<std::uint32_t>(address);
    if (unidirectional_mode) {
        load_register(4, static_cast<std::uint8_t>(a & 0x0F));
        load_register(5, static_cast<std::uint8_t>((a >> 4) & 0x0F));
        load_register(6, static_cast<std::uint8_t>((a >> 8) & 0x0F));
        load_register(7, static_cast<std::uint8_t>((a >> 12) & 0x0F));
    } else {
        load_address_latch(1, static_cast<std::uint8_t>(a & 0xFF));
        load_address_latch(2, static_cast<std::uint8_t>((a >> 8) & 0xFF));
    }
}

void Programmer::load_address_latch(std::uint8_t which, std::uint8_t byte) {
    check_board_mode();
    Held copy = held_address_[which - 1];
    if (unchanged_by(copy, 0xFF, byte)) {
        return;
    }
    port_.write_data(byte);
    clock_address_latch(which);
    held_address_[which - 1] = copy;
}

void Programmer::reset_programmer() {
    if (!board_usable(board_mode)) {
        return;
    }
    // The reset is what brings a board of unknown state to idle, so it
    // builds on nothing the copy holds.
    forget_board_state();
    if (unidirectional_mode) {
        load_register(0, 15);
        load_register(1, 15);
        load_register(2, 15);
        load_register(3, 8);
        load_register(4, 0);
        load_register(5, 0);
        load_register(6, 0);
        load_register(7, 0);
        return;
    }
    select_latch(4);
    write_latch(3);
    select_latch(5);
    switch (chip_type) {
    case ChipType::eprom_2764:
    case ChipType::eprom_27128:
        write_latch(3);
        break;
    case ChipType::eprom_27256:
        write_latch(1);
        break;
    case ChipType::eprom_27512:
        write_latch(0);
        break;
    }
    select_latch(6);
    write_latch(0);
    select_latch(7);
    write_latch(8);
    set_address(0);
}

} // namespace tarvello
