#include "protocol/bidirectional_wiring.h"

#include "protocol/board_lines.h"

namespace tarvello {

using namespace board_lines;

BidirectionalWiring::BidirectionalWiring(Port& port) : BoardWiring(port) {}

void BidirectionalWiring::forget() {
    held_.fill(Held{});
    held_address_.fill(Held{});
}

// --- the latches -----------------------------------------------------------------

void BidirectionalWiring::select_latch(std::uint8_t number) {
    // The falling edge of line 3 makes the board take the latch number.
    port_.write_control(control_select_start);
    port_.write_control(level(static_cast<std::uint8_t>(number + 8)));
    port_.write_control(level(number));
    selected_latch_ = number & 7;
}

void BidirectionalWiring::write_latch(std::uint8_t value) {
    // The rising edge of line 3 stores the value. It is value + 8 rather
    // than value | 8: the reset writes 8 once, which yields 0x03 then 0x1B
    // and leaves the interrupt-enable bit set until the next control write.
    port_.write_control(level(value));
    port_.write_control(level(static_cast<std::uint8_t>(value + 8)));
    // Either way the latch takes lines 0-2 of the byte that raised line 3.
    // For 8 that was the first byte, and the second, dropping line 3 again,
    // selected latch 0.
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

void BidirectionalWiring::load_latch(std::uint8_t number, std::uint8_t value) {
    Held copy = held_[number & 7];
    if (unchanged_by(copy, 0x07, value)) {
        return;
    }
    select_latch(number);
    write_latch(value);
}

void BidirectionalWiring::clock_address_latch(std::uint8_t which) {
    select_latch(7);
    write_latch(static_cast<std::uint8_t>(which | 4));
    select_latch(7);
    write_latch(4);
}

void BidirectionalWiring::load_address_latch(std::uint8_t which, std::uint8_t byte) {
    Held copy = held_address_[which - 1];
    if (unchanged_by(copy, 0xFF, byte)) {
        return;
    }
    port_.write_data(byte);
    clock_address_latch(which);
    held_address_[which - 1] = copy;
}

// --- the socket lines and the address ------------------------------------------

void BidirectionalWiring::drive_line(SocketLine /*line*/, SocketLevels levels) {
    // Latch 5 is written whole, so the other line keeps the level it is
    // meant to have.
    load_latch(5, static_cast<std::uint8_t>((levels.a14_high ? 1 : 0) | (levels.a15_high ? 2 : 0)));
}

void BidirectionalWiring::load_address(std::uint16_t address) {
    load_address_latch(1, static_cast<std::uint8_t>(address & 0xFF));
    load_address_latch(2, static_cast<std::uint8_t>(address >> 8));
}

// --- programming ---------------------------------------------------------------

void BidirectionalWiring::drive_data(std::uint8_t value) {
    port_.write_data(value);
}

void BidirectionalWiring::select_chip(ChipSelect select) {
    load_latch(4, select == ChipSelect::program ? 1 : 3);
}

void BidirectionalWiring::request_pulse(std::uint8_t pulse_code) {
    select_latch(6);
    write_latch(pulse_code);
}

void BidirectionalWiring::end_pulse() {
    select_latch(6);
    write_latch(0);
}

// --- reading -------------------------------------------------------------------

std::uint8_t BidirectionalWiring::read_byte() {
    // The chip is enabled while the port still drives the data lines; only
    // then are they switched to input.
    load_latch(4, 0);
    port_.write_control(control_input);
    const std::uint8_t r = port_.read_data();
    select_latch(4); // 0x03 first: the data lines are outputs again
    write_latch(3);
    return r;
}

std::uint8_t BidirectionalWiring::read_back_probe(std::uint8_t pattern) {
    // Output enabled, chip not enabled: nothing drives the data lines, so a
    // port that really reads them sees the pull-ups (0xFF), while a port
    // stuck in output mode reads back its own last byte.
    const Probing probing(*this);
    select_latch(4);
    write_latch(2);
    port_.write_data(pattern);
    port_.write_control(control_input);
    const std::uint8_t r = port_.read_data();
    select_latch(4); // its first byte turns the data lines back to output
    write_latch(3);
    return r;
}

// --- the echo and the reset ----------------------------------------------------

bool BidirectionalWiring::echo_low() {
    select_latch(7);
    write_latch(0);
    return read_status(status_echo_bi) == 0;
}

bool BidirectionalWiring::echo_high() {
    select_latch(7);
    write_latch(4);
    return read_status(status_echo_bi) == status_echo_bi;
}

bool BidirectionalWiring::answers() {
    const Probing probing(*this);
    return echo_low() && echo_high();
}

void BidirectionalWiring::reset(std::uint8_t reset_lines) {
    // The address latches are not part of it: they take an address only
    // from a clock, which setting address 0 gives them.
    select_latch(4);
    write_latch(3);
    select_latch(5);
    write_latch(reset_lines);
    select_latch(6);
    write_latch(0);
    select_latch(7);
    write_latch(8);
}

} // namespace tarvello
