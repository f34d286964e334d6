#include "protocol/unidirectional_wiring.h"

#include "protocol/board_lines.h"

namespace tarvello {

using namespace board_lines;

UnidirectionalWiring::UnidirectionalWiring(Port& port) : BoardWiring(port) {}

void UnidirectionalWiring::forget() {
    held_.fill(Held{});
}

void UnidirectionalWiring::write_register(std::uint8_t reg, RegisterOperation operation,
                                          std::uint8_t value) {
    // The bits the operation gives a level: a load all four, setting bits
    // those of the mask (to 1), clearing bits those outside it (to 0).
    const auto mask = static_cast<std::uint8_t>(value & 0x0F);
    const auto not_mask = static_cast<std::uint8_t>(~value & 0x0F);
    Held& held = held_[reg & 7];
    bool unchanged = false;
    switch (operation) {
    case RegisterOperation::load:
        unchanged = unchanged_by(held, 0x0F, mask);
        break;
    case RegisterOperation::set_bits:
        unchanged = unchanged_by(held, mask, mask);
        break;
    case RegisterOperation::clear_bits:
        unchanged = unchanged_by(held, not_mask, 0);
        break;
    }
    if (unchanged) {
        return;
    }

    // D1 low selects registers 0-3, D2 low selects 4-7; D0 is the strobe.
    const std::uint8_t group = (reg >> 2) != 0 ? 0x02 : 0x04;
    const auto command =
        static_cast<std::uint8_t>(static_cast<std::uint8_t>(operation) + (reg & 3));
    port_.write_data(data_idle);
    port_.write_control(level(command));
    port_.write_data(group);
    port_.write_control(level(value));
    port_.write_data(static_cast<std::uint8_t>(group + 1));
    port_.write_data(data_idle);
}

// --- the socket lines and the address ------------------------------------------

void UnidirectionalWiring::drive_line(SocketLine line, SocketLevels levels) {
    // Register 2 bit 2 is the A14 line, bit 3 the A15 line; setting and
    // clearing bits touch that bit alone.
    if (line == SocketLine::a14) {
        if (levels.a14_high) {
            set_bits(2, 4);
        } else {
            clear_bits(2, 11);
        }
    } else if (levels.a15_high) {
        set_bits(2, 8);
    } else {
        clear_bits(2, 7);
    }
}

void UnidirectionalWiring::load_address(std::uint16_t address) {
    load_register(4, static_cast<std::uint8_t>(address & 0x0F));
    load_register(5, static_cast<std::uint8_t>((address >> 4) & 0x0F));
    load_register(6, static_cast<std::uint8_t>((address >> 8) & 0x0F));
    load_register(7, static_cast<std::uint8_t>((address >> 12) & 0x0F));
}

// --- programming ---------------------------------------------------------------

void UnidirectionalWiring::drive_data(std::uint8_t value) {
    // The board puts registers 0 and 1 onto the chip's data lines while
    // /OE is high.
    load_register(0, static_cast<std::uint8_t>(value & 15));
    load_register(1, static_cast<std::uint8_t>(value >> 4));
}

void UnidirectionalWiring::select_chip(ChipSelect select) {
    if (select == ChipSelect::program) {
        set_bits(2, 1);    // output enable inactive first
        clear_bits(2, 13); // then chip enable active
    } else {
        set_bits(2, 3);
    }
}

void UnidirectionalWiring::request_pulse(std::uint8_t pulse_code) {
    held_[3] = Held{};
    load_register(3, static_cast<std::uint8_t>(8 + pulse_code));
}

void UnidirectionalWiring::end_pulse() {
    held_[3] = Held{};
    load_register(3, 8);
}

// --- reading -------------------------------------------------------------------

std::uint8_t UnidirectionalWiring::read_nibble(std::uint8_t which) {
    port_.write_data(0x05);
    port_.write_control(level(static_cast<std::uint8_t>(which & 3)));
    port_.write_data(0x04);
    // All four lines high, so the board can pull the zero bits low.
    port_.write_control(control_all_high);
    const std::uint8_t b = port_.read_control();
    port_.write_data(0x05);
    port_.write_data(data_idle);
    return level(static_cast<std::uint8_t>(b & 0x0F));
}

void UnidirectionalWiring::hold_erased_data() {
    // Registers 0 and 1 stay wired to the chip's data lines during a read;
    // a board whose latches drive or pull them would read the previous
    // byte's zero bits into a cell that is erased. Loaded only when they do
    // not hold 15 already (the copy leaves the writes out).
    drive_data(0xFF);
}

std::uint8_t UnidirectionalWiring::read_byte() {
    clear_bits(2, 12); // /OE and /CE low
    const std::uint8_t h = read_nibble(1);
    const std::uint8_t l = read_nibble(0);
    set_bits(2, 3);
    return static_cast<std::uint8_t>(h * 16 + l);
}

// --- the echo and the reset ----------------------------------------------------

bool UnidirectionalWiring::answers() {
    // Status bit 3 follows register 3's bit 3.
    const Probing probing(*this);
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

void UnidirectionalWiring::reset(std::uint8_t /*reset_lines*/) {
    // Register 2 all high: chip off and both lines high, for every chip.
    load_register(0, 15);
    load_register(1, 15);
    load_register(2, 15);
    load_register(3, 8);
    load_register(4, 0);
    load_register(5, 0);
    load_register(6, 0);
    load_register(7, 0);
}

} // namespace tarvello
