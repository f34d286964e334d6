// The simulated board's port side: the five register operations, the
// unidirectional board's registers and the bidirectional board's latches.
#include "simulator/simulated_board.h"

#include "simulator/simulated_lines.h"

namespace tarvello {

using simulated_lines::control_inversion;
using simulated_lines::direction_input;
using simulated_lines::line_levels;

namespace {

// Status lines the board leaves unconnected float high: the two reserved
// bits, paper-out, and busy, which the port inverts to 0.
constexpr std::uint8_t status_unused_lines = 0x27;
constexpr std::uint8_t status_error = 0x08;
constexpr std::uint8_t status_select = 0x10;
constexpr std::uint8_t status_acknowledge = 0x40;

} // namespace

SimulatedBoard::SimulatedBoard(BoardMode mode, ChipType chip, std::uint32_t seed)
    : mode_(mode), chip_(chip), seed_(seed),
      vpp_on_a15_refusal_("programming voltage on pin 1 (A15 of a " + std::string(chip_name(chip)) +
                          ")") {
    const auto size = static_cast<std::size_t>(::tarvello::chip_size(chip));
    cells_.assign(size, 0xFF);
    charge_.assign(size * 8, 0);
    cell_faults_.assign(size, 0);
    cell_pulses_.assign(size, 0);
}

bool SimulatedBoard::absent() const {
    return faults.no_board ||
           (faults.unplug_after && accesses_since_power_on_ > *faults.unplug_after);
}

void SimulatedBoard::access(bool status_read) {
    ++port_accesses_;
    ++accesses_since_power_on_;
    // An unplugged board's timer has no power: its pulse never ends.
    if (!pulse_.running || absent())
        return;
    switch (pulse_timing.unit) {
    case PulseTiming::Unit::status_reads:
        if (status_read)
            ++pulse_.elapsed;
        break;
    case PulseTiming::Unit::port_accesses:
        ++pulse_.elapsed;
        break;
    case PulseTiming::Unit::microseconds:
        pulse_.elapsed = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(clock() - pulse_.started)
                .count());
        break;
    }
    if (pulse_.elapsed >= pulse_timing.length)
        end_pulse(true);
}

bool SimulatedBoard::call_fails() {
    if (!faults.port_error_after || accesses_since_power_on_ < *faults.port_error_after)
        return false;
    ++port_accesses_;
    ++accesses_since_power_on_;
    if (port_error_.empty())
        port_error_ = "simulated port: Input/output error";
    return true;
}

// --- port side ---------------------------------------------------------------

void SimulatedBoard::write_data(std::uint8_t value) {
    if (call_fails())
        return;
    access(false);
    const std::uint8_t old = data_;
    data_ = value;
    if (absent())
        return;
    if (mode_ == BoardMode::unidirectional)
        uni_strobe_edge(old, value);
    else
        follow_address_latches();
    watch_pulse();
}

void SimulatedBoard::write_control(std::uint8_t value) {
    if (call_fails())
        return;
    access(false);
    const std::uint8_t old = control_;
    control_ = value;
    if (absent() || mode_ != BoardMode::bidirectional)
        return;
    const std::uint8_t before = line_levels(old);
    const std::uint8_t now = line_levels(value);
    const bool strobe_was_high = (before & 0x08) != 0;
    const bool strobe_high = (now & 0x08) != 0;
    if (strobe_was_high && !strobe_high) {
        selected_latch_ = now & 0x07;
    } else if (!strobe_was_high && strobe_high) {
        const std::uint8_t old_pulse = latches_[6];
        latches_[selected_latch_] = now & 0x07;
        if (selected_latch_ == 6)
            pulse_value_changed(old_pulse, latches_[6]);
        if (selected_latch_ == 7)
            follow_address_latches();
    }
    // Switching the data lines between output and input changes what the
    // address latches see while they are open.
    if ((old ^ value) & direction_input)
        follow_address_latches();
    watch_pulse();
}

std::uint8_t SimulatedBoard::read_data() {
    if (call_fails())
        return 0xFF;
    access(false);
    if (!(control_ & direction_input) || faults.data_lines_unreadable)
        return data_;
    if (absent() || mode_ == BoardMode::unidirectional)
        return 0xFF; // nothing drives the lines; the inputs float high
    return chip_bus(true);
}

std::uint8_t SimulatedBoard::read_status() {
    if (call_fails())
        return 0xFF;
    access(true);
    if (absent())
        return faults.floating_status;
    std::uint8_t status = status_unused_lines;
    if (mode_ == BoardMode::unidirectional) {
        status |= status_select;
        if (registers_[3] & 0x08)
            status |= status_error;
    } else {
        status |= status_error;
        if (latches_[7] & 0x04)
            status |= status_select;
    }
    bool acknowledge = false;
    if (pulse_over_ && !faults.no_acknowledge) {
        if (acknowledge_countdown_ == 0)
            acknowledge = true;
        else
            --acknowledge_countdown_;
    }
    if (acknowledge || faults.acknowledge_stuck_high)
        status |= status_acknowledge;
    return status;
}

std::uint8_t SimulatedBoard::read_control() {
    if (call_fails())
        return 0xFF;
    access(false);
    if (absent() || mode_ != BoardMode::unidirectional || faults.control_reads_latch)
        return control_;
    // The read operation on register 0 or 1 drives the chip's nibble while
    // the strobe is low: the board can only pull lines low, so a line reads
    // high only where both the port and the chip's bit leave it high.
    const bool strobe_low = (data_ & 0x01) == 0;
    const bool group_low_selected = (data_ & 0x02) == 0;
    const bool group_high_selected = (data_ & 0x04) == 0;
    const std::uint8_t reg = command_ & 0x03;
    if (!strobe_low || (command_ & 0x0C) != 0 || reg > 1)
        return control_;
    // A read drives the chip's nibble through the low group's gates alone:
    // with that group not selected nothing drives the lines, and with the
    // high group selected as well its address registers fight the chip's
    // outputs. Either way what the port reads is not the chip's.
    if (!group_low_selected || group_high_selected) {
        violation(group_low_selected ? "read with both register groups selected"
                                     : "read without the low register group selected");
        return control_;
    }
    const std::uint8_t byte = chip_bus(true);
    const std::uint8_t nibble = reg == 0 ? (byte & 0x0F) : (byte >> 4);
    const std::uint8_t levels = line_levels(control_) & nibble;
    return static_cast<std::uint8_t>((control_ & 0xF0) | ((levels ^ control_inversion) & 0x0F));
}

// --- unidirectional registers ------------------------------------------------

void SimulatedBoard::uni_strobe_edge(std::uint8_t old_data, std::uint8_t new_data) {
    const bool strobe_was_high = (old_data & 0x01) != 0;
    const bool strobe_high = (new_data & 0x01) != 0;
    if (strobe_was_high && !strobe_high) {
        command_ = line_levels(control_);
        return;
    }
    if (strobe_was_high || !strobe_high)
        return;
    const std::uint8_t operation = command_ >> 2;
    if (operation == 0)
        return; // a read: the board only drove the lines while the strobe was low
    const std::uint8_t value = line_levels(control_);
    for (int group = 0; group < 2; ++group) {
        const bool selected = (new_data & (group == 0 ? 0x02 : 0x04)) == 0;
        if (!selected)
            continue;
        const int reg = group * 4 + (command_ & 0x03);
        const std::uint8_t old = registers_[reg];
        std::uint8_t next = old;
        if (operation == 1)
            next = value;
        else if (operation == 2)
            next = old | value;
        else
            next = old & value;
        registers_[reg] = next & 0x0F;
        if (reg == 3)
            pulse_value_changed(old & 0x07, registers_[3] & 0x07);
    }
}

// --- bidirectional latches ---------------------------------------------------

void SimulatedBoard::follow_address_latches() {
    if (mode_ != BoardMode::bidirectional || !(latches_[7] & 0x03))
        return;
    const std::uint8_t lines = (control_ & direction_input) ? chip_bus(false) : data_;
    if (latches_[7] & 0x01)
        address_low_ = lines;
    if (latches_[7] & 0x02)
        address_high_ = lines;
}

} // namespace tarvello
