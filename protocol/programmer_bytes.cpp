// Reading a byte from the chip and programming one: the pulse with its wait
// for the board's acknowledge, the tries and the over-programming.

#include "protocol/programmer.h"

#include "protocol/board_lines.h"

namespace tarvello {

using namespace board_lines;

std::uint8_t Programmer::read_byte() {
    return wiring().read_byte();
}

bool Programmer::programming_pulse() {
    BoardWiring& board = wiring();
    board.request_pulse(chip_spec(chip_type).pulse_code);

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

    board.end_pulse();
    return acknowledged;
}

bool Programmer::write_byte(std::uint8_t value) {
    BoardWiring& board = wiring();
    board.drive_data(value);
    board.select_chip(ChipSelect::program);
    // Where the A14 line is /PGM (2764, 27128) it is low only for the pulse.
    const bool pgm_on_a14_line = chip_spec(chip_type).a14_line == LineRole::program;
    if (pgm_on_a14_line) {
        drive_line(SocketLine::a14, false);
    }
    const bool acknowledged = programming_pulse();
    if (pgm_on_a14_line) {
        drive_line(SocketLine::a14, true);
    }
    board.select_chip(ChipSelect::off);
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
        wiring().hold_erased_data();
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
        result.acknowledge_stuck_high =
            every_wait_ended_at_once && wiring().idle_acknowledge() == LineLevel::high;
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
