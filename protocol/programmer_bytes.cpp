// Reading a byte from the chip and programming one: the pulse with its wait
// for the board's acknowledge, the tries and the over-programming.

#include "protocol/programmer.h"

#include "protocol/board_lines.h"

namespace tarvello {

using namespace board_lines;

std::uint8_t Programmer::read_nibble(std::uint8_t which) {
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

std::uint8_t Programmer::read_byte() {
    if (unidirectional_mode) {
        and_register(2, 12);
        const std::uint8_t h = read_nibble(1);
        const std::uint8_t l = read_nibble(0);
        or_register(2, 3);
        return static_cast<std::uint8_t>(h * 16 + l);
    }
    // The chip is enabled while the port still drives the data lines; only
    // then are they switched to input.
    load_latch(4, 0);
    port_.write_control(control_input);
    const std::uint8_t r = port_.read_data();
    select_latch(4); // 0x03 first: the data lines are outputs again
    write_latch(3);
    return r;
}

bool Programmer::programming_pulse() {
    // The request and the end of a pulse always go out, whatever the copy
    // says: a pulse must never be left on, nor one be thought given.
    const int pulse_store = unidirectional_mode ? 3 : 6;
    held_[pulse_store] = Held{};
    if (unidirectional_mode) {
        load_register(3, chip_type == ChipType::eprom_27512 ? 14 : 13);
    } else {
        select_latch(6);
        write_latch(chip_type == ChipType::eprom_27512 ? 6 : 5);
    }

    // The board times the pulse itself and raises the acknowledge line when
    // it is over. A board that never does (unpowered, cable off, faulty)
    // must not hang the program, so give up after pulse_timeout and end the
    // pulse anyway: the programming voltage must not stay on. A signal that
    // ends the program ends the wait at once for the same reason.
    bool acknowledged = false;
    acknowledged_at_first_read_ = false;
    const auto start = clock();
    for (unsigned polls = 1; !interrupted(); ++polls) {
        if ((port_.read_status() & status_acknowledge) != 0) {
            acknowledged = true;
            acknowledged_at_first_read_ = polls == 1;
            break;
        }
        if (polls % polls_per_clock_check == 0 && clock() - start >= pulse_timeout) {
            break;
        }
    }

    held_[pulse_store] = Held{};
    if (unidirectional_mode) {
        load_register(3, 8);
    } else {
        select_latch(6);
        write_latch(0);
    }
    return acknowledged;
}

bool Programmer::write_byte(std::uint8_t value) {
    if (unidirectional_mode) {
        load_register(0, static_cast<std::uint8_t>(value & 15));
        load_register(1, static_cast<std::uint8_t>(value >> 4));
        or_register(2, 1);   // output enable inactive
        and_register(2, 13); // chip enable active
    } else {
        port_.write_data(value);
        load_latch(4, 1);
    }
    // On the 2764 and 27128 the A14 line is /PGM: low only for the pulse.
    if (pgm_on_a14_line()) {
        lower_a14_line();
    }
    const bool acknowledged = programming_pulse();
    if (pgm_on_a14_line()) {
        raise_a14_line();
    }
    if (unidirectional_mode) {
        or_register(2, 3);
    } else {
        load_latch(4, 3);
    }
    return acknowledged;
}

Programmer::ByteProgramming Programmer::program_byte_checked(std::uint8_t value) {
    using End = ByteProgramming::End;
    ByteProgramming result;
    // No acknowledge: the board is not doing what we think. A failed byte,
    // and no further pulses into an unknown state. A signal ends the pulse
    // the same way and must not be taken for a board fault.
    const auto pulse_failed = [&] {
        result.end = interrupted() ? End::interrupted : End::no_acknowledge;
        return result;
    };
    if (value == 0xFF && skip_erased_bytes) {
        // 0xFF is the erased state and a pulse only turns bits from 1 to 0,
        // so pulsing 0xFF changes nothing: the cell either already reads
        // 0xFF, or no number of pulses will bring it there. One read tells.
        if (interrupted()) {
            result.end = End::interrupted;
            return result;
        }
        result.read = read_byte();
        result.end = result.read == 0xFF ? End::verified : End::wrong_value;
        return result;
    }
    // Programming only turns bits from 1 to 0, so a read-back below the
    // value can never reach it: stop trying at once.
    bool every_wait_ended_at_once = true;
    do {
        if (interrupted() || !write_byte(value)) {
            return pulse_failed();
        }
        every_wait_ended_at_once = every_wait_ended_at_once && acknowledged_at_first_read_;
        ++result.pulses;
        result.read = read_byte();
    } while (result.pulses != max_tries && result.read > value);

    if (result.read != value) {
        result.end = End::wrong_value;
        // A real pulse lasts about a millisecond, hundreds of status reads,
        // so an acknowledge already high at the first read after the request
        // means the line does not follow the pulse. That alone does not
        // prove it, though: a board whose pulse ends within one port access
        // (the simulated board can be set so) shows the same. Such a board
        // still holds the line low while idle, so the idle read decides: a
        // line high there too and at once after every request is stuck, and
        // the byte never had a pulse.
        result.acknowledge_stuck_high = every_wait_ended_at_once && idle_acknowledge_ == Line::high;
        return result;
    }
    // Over-programming: twice as many pulses again as it took, for a margin
    // that holds over the chip's data retention time.
    for (int i = 0; i < 2 * result.pulses; ++i) {
        if (interrupted() || !write_byte(value)) {
            return pulse_failed();
        }
    }
    return result;
}

} // namespace tarvello
