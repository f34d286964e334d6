#pragma once

#include "ports/port.h"

#include <cstdint>

namespace tarvello {

// The board's two type-dependent socket lines: the "A14 line" on pin 27 and
// the "A15 line" on pin 1.
enum class SocketLine : std::uint8_t { a14, a15 };

// The levels the programmer means the two lines to have (true = high).
struct SocketLevels {
    bool a14_high = false;
    bool a15_high = false;
};

// What the chip's /OE and /CE are given around a read or a pulse.
enum class ChipSelect : std::uint8_t {
    program, // /OE high, /CE low: the board drives the data lines into the chip
    off,     // /OE and /CE high: chip deselected, outputs off
};

// The acknowledge line as a status read saw it.
enum class LineLevel : std::uint8_t { unknown, low, high };

// How one board wiring carries the chip commands over the port. The two
// boards have the same socket but different storage behind it: the
// unidirectional one 4-bit registers loaded over the control lines, the
// bidirectional one 3-bit latches and two 8-bit address latches. The chip
// algorithms (line order, verify loop, pulse wait) are written once, in the
// Programmer, against this interface.
//
// Each wiring keeps its own copy of what its storage was last given. With
// `skip_held_writes` a write of a value the copy says is held is left out;
// that shortcut is the fast protocol's, and never applies while a probe
// runs: a board whose state is not known must get every write.
class BoardWiring {
public:
    explicit BoardWiring(Port& port) : port_(port) {}
    virtual ~BoardWiring() = default;
    // A programmer is copied with its wirings, over the same port.
    BoardWiring(const BoardWiring&) = default;
    BoardWiring& operator=(const BoardWiring&) = delete;

    // Leave out writes of a value the copy says the storage holds.
    bool skip_held_writes = true;
    // Forget the copy: every next write goes out.
    virtual void forget() = 0;

    // Gives `line` its level in `levels`. A wiring that stores both lines in
    // one place takes the other's level from `levels` as well.
    virtual void drive_line(SocketLine line, SocketLevels levels) = 0;
    // The 16 address bits the board puts out.
    virtual void load_address(std::uint16_t address) = 0;
    // The byte to be programmed, onto the board's side of the data lines.
    virtual void drive_data(std::uint8_t value) = 0;
    virtual void select_chip(ChipSelect select) = 0;
    // Pulse request with the chip row's pulse code (bit 0 Vpp on pin 1, bit 1
    // Vpp on pin 22) and its end. Both always go out, whatever the copy says:
    // a pulse must never be left on, nor one be thought given.
    virtual void request_pulse(std::uint8_t pulse_code) = 0;
    virtual void end_pulse() = 0;
    // Enables the chip, reads its data, deselects it again.
    virtual std::uint8_t read_byte() = 0;
    // Before the read that checks a byte meant to stay erased, given no
    // pulse: the board's side of the data lines as a pulse of 0xFF would
    // have left it. Nothing where reading turns the lines away from the
    // board's latch.
    virtual void hold_erased_data() {}
    // The wiring's echo: a board that is there and powered answers it,
    // floating lines of an unplugged cable do not. Every write goes out.
    virtual bool answers() = 0;
    // Idle: chip off, no pulse, the two lines at `reset_lines` (bit 0 the A14
    // line, bit 1 the A15 line) where the wiring sets them in the reset.
    virtual void reset(std::uint8_t reset_lines) = 0;
    // Whether the reset gives the address as well; else the programmer sets
    // address 0 after it.
    virtual bool reset_loads_address() const = 0;
    // Whether the chip's data come back on the port's data lines, which the
    // port must then be able to read in input mode.
    virtual bool reads_data_lines() const = 0;

    // A status read masked to `mask`. Outside a pulse a working board holds
    // its acknowledge low; what such a read saw is kept (no extra access).
    std::uint8_t read_status(std::uint8_t mask);
    LineLevel idle_acknowledge() const { return idle_acknowledge_; }

    // Every write goes out while one of these lives, for probes of a board
    // whose state is not known. They may nest.
    class Probing {
    public:
        explicit Probing(BoardWiring& wiring) : wiring_(wiring), was_(wiring.probing_) {
            wiring_.probing_ = true;
        }
        ~Probing() { wiring_.probing_ = was_; }
        Probing(const Probing&) = delete;
        Probing& operator=(const Probing&) = delete;

    private:
        BoardWiring& wiring_;
        bool was_;
    };

protected:
    // What the copy knows of one register or latch: the bits in `known` hold
    // the levels in `value`; the others are not known.
    struct Held {
        std::uint8_t value = 0;
        std::uint8_t known = 0;
    };
    // Whether giving the bits `touched` of a storage the levels of `target`
    // would change nothing, so that the write can be left out; in any case
    // records those bits as known.
    bool unchanged_by(Held& held, std::uint8_t touched, std::uint8_t target) const;

    Port& port_;

private:
    bool probing_ = false;
    LineLevel idle_acknowledge_ = LineLevel::unknown;
};

} // namespace tarvello
