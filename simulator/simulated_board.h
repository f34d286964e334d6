#pragma once

#include "ports/port.h"
#include "protocol/board_mode.h"
#include "protocol/chip_table.h"
#include "simulator/board_faults.h"
#include "simulator/chip_image_file.h"
#include "simulator/shared_mapping.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvello {

// What happens at the chip when the observer is called.
enum class ChipEvent : std::uint8_t {
    read,        // the port reads the chip's data lines
    pulse_start, // the board's pulse request rises: its timer starts
    pulse_end,   // the pulse is over: its time ran out or the request fell early
};

// Every pin of the socket at one moment, as the chip sees it.
struct PinSnapshot {
    ChipEvent event = ChipEvent::read;
    BoardMode mode = BoardMode::bidirectional;
    ChipType chip = ChipType::eprom_27512;
    // The 16 address bits the board puts out, and the cell they select on
    // this chip with the two type-dependent lines.
    std::uint16_t address = 0;
    std::int32_t cell = 0;
    // On the chip's data lines: what a read returned, or what the board
    // drives for programming.
    std::uint8_t data = 0xFF;
    bool chip_enable_low = false;
    bool output_enable_low = false;
    bool pin27_high = false; // /PGM on 2764 and 27128, A14 above
    bool pin1_high = false;  // Vpp on 2764 to 27256 (its logic level), A15 on 27512
    bool vpp_pin1 = false;   // programming voltage on pin 1
    bool vpp_pin22 = false;  // programming voltage on pin 22 (/OE-Vpp of the 27512)
    bool pulse_request = false;
    // At pulse_end: whether the pulse programmed the cell.
    bool programmed = false;

    bool operator==(const PinSnapshot&) const = default;
};

// How the board's pulse timer counts. A real board's pulse lasts about a
// millisecond; here it is counted in the program's own accesses so that the
// tests stay fast and repeatable, or in real time for a user watching the
// window.
struct PulseTiming {
    enum class Unit : std::uint8_t { status_reads, port_accesses, microseconds };
    Unit unit = Unit::status_reads;
    // Four status polls stand for the millisecond: enough that a protocol
    // which does not wait for the acknowledge changes the pins inside the
    // pulse, cheap enough that a whole 27512 programs in a second or two.
    std::uint32_t length = 4;
};

// A programming board with an EPROM in its socket, as the port sees it:
// every write is taken as the board's logic would take it, and every read
// returns the levels the board and the chip put on the lines.
//
// Unidirectional wiring: data line D0 is the strobe, D1 selects registers
// 0-3 and D2 registers 4-7 (both active low). The command (register number
// and operation: load, set bits, clear bits, read) is taken from the control
// lines when the strobe falls, the value when it rises. Registers 0 and 1
// hold the byte the board drives onto the chip while /OE is high; register 2
// is /OE, /CE, pin 27 and pin 1 (bits 0-3); register 3 Vpp on pin 1, Vpp on
// pin 22 and the pulse request (bits 0-2), its bit 3 echoed on status bit 3;
// registers 4-7 the address, four bits each. The read operation on register
// 0 or 1 pulls the control lines low where the chip's data nibble has a 0,
// for as long as the strobe is low.
//
// Bidirectional wiring: control lines 0-2 carry a latch number or value, and
// line 3 is the strobe: its falling edge selects a latch, its rising edge
// loads the selected one. Latch 4 is /OE and /CE, latch 5 pin 27 and pin 1,
// latch 6 as register 3 above; latch 7 bits 0 and 1 make the low and high
// address latches follow the data lines, and its bit 2 is echoed on status
// bit 4. The chip's data are read on the data lines with the port in input
// mode.
//
// The socket: pin 27 is the "A14 line", pin 1 the "A15 line", pin 22 the
// chip's /OE. What the two lines are on the chip in the socket (an address
// input, /PGM, the Vpp supply) and where the programming voltage goes come
// from the chip's row of the chip table, as they do for the programmer:
// /PGM and Vpp on 2764 and 27128, A14 and Vpp on the 27256, A14 and A15 on
// the 27512, whose Vpp is on pin 22. Address lines the chip does not have
// are not connected. A programming pulse clears the bits that are 0 in the
// data on the chip's data lines, but only with the programming voltage and
// the control pins the chip needs; each bit needs its own number of pulses,
// fixed from the seed, and never turns from 0 back to 1.
//
// Time in the pulse: the pulse request starts the board's timer, and the
// acknowledge (status 0x40) rises only when it runs out. The cell is
// programmed then, and only if the pins held the programming state of the
// chip type for the whole pulse, with address and data unchanged. A pulse
// given in a wrong state, changed on the way, or cut short by the request
// falling early programs nothing at all (no partial bits: the tests must not
// depend on what a half pulse would leave) and counts as a protocol
// violation. So does a read of a selected chip that is not in its read
// state: it gives no data, and the lines float.
//
// Like a real board, this one is outside the program: everything a port
// access changes (the lines, registers, latches, the pulse, the cells and
// their charge) is in shared mappings made when the board is built, so a
// process forked afterwards drives the same board and chip. The guard that
// resets the board after the program was killed does just that, and its
// reset reaches the chip as a real board's would. Only what the program
// sets up (faults, timing, observers) and the violation log, which belongs
// to the program that caused the violations, are its own.
class SimulatedBoard : public Port {
public:
    // A chip of its own, blank, that no file keeps.
    explicit SimulatedBoard(BoardMode mode = BoardMode::bidirectional,
                            ChipType chip = ChipType::eprom_27512, std::uint32_t seed = 1);
    // The chip in `image`, the file the board keeps it in (and holds locked)
    // for as long as the board lives.
    SimulatedBoard(BoardMode mode, std::unique_ptr<ChipImageFile> image, std::uint32_t seed = 1);
    ~SimulatedBoard() override;
    // The board is where its mappings are: a copy would be a second view
    // of the same board, not a second board.
    SimulatedBoard(const SimulatedBoard&) = delete;
    SimulatedBoard& operator=(const SimulatedBoard&) = delete;

    // --- Port ------------------------------------------------------------------
    void write_data(std::uint8_t value) override;
    void write_control(std::uint8_t value) override;
    std::uint8_t read_data() override;
    std::uint8_t read_status() override;
    std::uint8_t read_control() override;
    // The first failed call's reason, with the port-error-after fault.
    std::string error() const override;
    bool failed() const override { return state_->port_failed; }
    void clear_error() override { state_->port_failed = false; }

    // --- setup -----------------------------------------------------------------
    BoardMode mode() const { return mode_; }
    ChipType chip() const { return chip_; }
    BoardFaults faults;
    PulseTiming pulse_timing;
    // The clock the microseconds timing reads (tests swap it).
    std::function<std::chrono::steady_clock::time_point()> clock = [] {
        return std::chrono::steady_clock::now();
    };
    // The most pulses a bit may need (1-255). Each bit needs 1 to this many.
    void set_max_pulses(std::uint8_t max_pulses);
    // A cell whose reads return a different value every time.
    void set_unstable_cell(std::int32_t address, bool on = true);
    // A cell that no pulse changes.
    void set_stuck_cell(std::int32_t address, bool on = true);

    // --- the chip --------------------------------------------------------------
    std::int32_t chip_size() const { return size_; }
    std::uint8_t chip_byte(std::int32_t address) const;
    // Puts a value into a cell directly, as a chip programmed elsewhere would
    // hold it.
    void set_chip_byte(std::int32_t address, std::uint8_t value);
    bool is_blank() const;
    // UV erase: every cell 0xFF again.
    void erase();
    // The pulses a cell needs before every bit of `value` is programmed,
    // starting from the erased state.
    std::uint32_t pulses_needed(std::int32_t address, std::uint8_t value) const;

    // Image files hold the chip's bytes, raw, chip-size long. A shorter file
    // fills the start of the chip and leaves the rest erased; a longer one is
    // refused, since its tail would be lost. Returns an empty text on
    // success, else the reason. This copies the file's bytes into the chip,
    // as a chip programmed elsewhere would hold them; a board that keeps
    // its chip in a file is built with the file (ChipImageFile).
    std::string load_image(const std::string& path);
    // The file the chip lives in, null for a chip of its own.
    ChipImageFile* image() const { return image_.get(); }

    // --- the board's storage, for tests -----------------------------------------
    std::uint8_t register_value(int reg) const { return state_->registers[reg & 7]; }
    std::uint8_t latch_value(int latch) const { return state_->latches[latch & 7]; }
    // The 16 address bits the board puts out (registers 4-7 or the two
    // address latches), before the socket drops the ones the chip lacks.
    std::uint16_t board_address() const { return socket().address; }

    // --- observation -----------------------------------------------------------
    // Called at every read of the chip's data and at the start and end of
    // every pulse, with the pins at that moment. May be empty.
    std::function<void(const PinSnapshot&)> on_chip_event;
    PinSnapshot pins(ChipEvent event = ChipEvent::read) const;
    // Whether a pulse is running (requested and its time not yet over).
    bool pulse_running() const { return state_->pulse.running; }

    // Port traffic a real chip would not survive or would not answer:
    // pulses in a wrong state or cut short, reads of a selected chip that is
    // not in its read state. The log keeps the first few, in words.
    std::uint64_t protocol_violations() const { return state_->violations; }
    const std::vector<std::string>& violation_log() const { return violation_log_; }

    // --- counters --------------------------------------------------------------
    // Pulses the program asked for (pulse request bit rising), in any state.
    std::uint64_t pulse_requests() const { return state_->pulse_requests; }
    // Pulses that ran their full time with the right voltages and pins.
    std::uint64_t programming_pulses() const { return state_->programming_pulses_total; }
    std::uint32_t programming_pulses(std::int32_t address) const;
    // Every call of the five register operations.
    std::uint64_t port_accesses() const { return state_->port_accesses; }
    // Zeroes the counters above and the protocol violations with their log.
    void reset_counters();

private:
    SimulatedBoard(BoardMode mode, ChipType chip, std::unique_ptr<ChipImageFile>&& image,
                   std::uint32_t seed);

    struct Socket {
        bool output_enable_low;
        bool chip_enable_low;
        bool pin27_high;
        bool pin1_high;
        std::uint8_t pulse; // bit 0 Vpp on pin 1, bit 1 Vpp on pin 22, bit 2 request
        std::uint16_t address;
    };

    struct Pulse {
        bool running = false;
        bool spoiled = false;
        std::uint32_t elapsed = 0;
        std::chrono::steady_clock::time_point started{};
        std::int32_t cell = 0;
        std::uint8_t data = 0xFF;
    };

    // What the port accesses change, all of it plain data in the shared
    // mapping (the steady clock is the whole system's, so a pulse's start
    // means the same in a forked process).
    struct State {
        // Port side.
        std::uint8_t data = 0x00;
        std::uint8_t control = 0x00;
        // Unidirectional registers and the command latched at the strobe's fall.
        std::uint8_t registers[8] = {};
        std::uint8_t command = 0;
        // Bidirectional latches.
        std::uint8_t latches[8] = {};
        std::uint8_t selected_latch = 0;
        std::uint8_t address_low = 0;
        std::uint8_t address_high = 0;
        // The pulse and the acknowledge line.
        Pulse pulse;
        bool pulse_over = false; // time ran out, request still high
        std::uint32_t acknowledge_countdown = 0;
        std::uint32_t noise = 0x9E3779B9u;
        // The port-error-after fault has struck.
        bool port_failed = false;

        std::uint64_t pulse_requests = 0;
        std::uint64_t programming_pulses_total = 0;
        std::uint64_t port_accesses = 0;
        std::uint64_t accesses_since_power_on = 0; // for unplug_after; never reset
        std::uint64_t violations = 0;
    };

    // Whether the board answers at all (no_board, or unplugged by now).
    bool absent() const;
    // Called at the start of every access: counts it, moves the pulse timer.
    void access(bool status_read);
    // With the port-error-after fault, true once the call fails: it is
    // counted and its failure kept, and it must not reach the board.
    bool call_fails();
    Socket socket() const;
    std::int32_t cell_address(const Socket& s) const;
    // Why the chip gives no data in this state, or null when it does.
    const char* read_refusal(const Socket& s) const;
    // Why this state does not program the chip, or null when it does.
    const char* programming_refusal(const Socket& s) const;
    std::uint8_t read_cell(std::int32_t cell);
    // What the chip's data lines carry. `port_read` when the port reads
    // them, which is what a violation and the observer are about.
    std::uint8_t chip_bus(bool port_read);
    std::uint8_t programming_data(const Socket& s) const;
    std::uint8_t bit_threshold(std::int32_t cell, int bit) const;
    void pulse_value_changed(std::uint8_t old_pulse, std::uint8_t new_pulse);
    // After every write: a pin change inside a pulse spoils it.
    void watch_pulse();
    void end_pulse(bool time_over);
    void program_cell(std::int32_t cell, std::uint8_t data);
    void violation(std::string what);
    void notify(ChipEvent event, std::uint8_t data, bool programmed = false);
    void uni_strobe_edge(std::uint8_t old_data, std::uint8_t new_data);
    void follow_address_latches();

    BoardMode mode_;
    ChipType chip_;
    std::uint32_t seed_;
    // The refusal of a pulse with Vpp on pin 1 where pin 1 is the chip's A15.
    std::string vpp_on_a15_refusal_;
    std::uint8_t max_pulses_ = 20;

    std::int32_t size_;
    // The file the cells are mapped from, or null. The shared mapping
    // holds the state, the cells' charge and pulse counts, and the cells of
    // a chip that no file keeps.
    std::unique_ptr<ChipImageFile> image_;
    SharedMapping shared_;
    State* state_;
    std::uint8_t* cells_;
    std::uint8_t* charge_; // pulses received per bit, 8 per cell
    std::uint32_t* cell_pulses_;
    // Set up by the program; a forked process has its copy.
    std::vector<std::uint8_t> cell_faults_;
    // This process's account of the violations it caused.
    std::vector<std::string> violation_log_;
};

} // namespace tarvello
