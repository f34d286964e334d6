// The simulated board's port side: the five register operations, the
// unidirectional board's registers and the bidirectional board's latches.
#include "simulator/simulated_board.h"

#include "simulator/simulated_lines.h"

#include <algorithm>
#include <new>
#include <utility>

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
    : SimulatedBoard(mode, chip, std::unique_ptr<ChipImageFile>(), seed) {}

SimulatedBoard::SimulatedBoard(BoardMode mode, std::unique_ptr<ChipImageFile> image,
                               std::uint32_t seed)
    : SimulatedBoard(mode, image->chip(), std::move(image), seed) {}

SimulatedBoard::SimulatedBoard(BoardMode mode, ChipType chip,
                               std::unique_ptr<ChipImageFile>&& image, std::uint32_t seed)
    : mode_(mode), chip_(chip), seed_(seed),
      vpp_on_a15_refusal_("programming voltage on pin 1 (A15 of a " + std::string(chip_name(chip)) +
                          ")"),
      size_(::tarvello::chip_size(chip)), image_(std::move(image)) {
    const auto size = static_cast<std::size_t>(size_);
    // The state, then the charge (8 bytes a cell, so the counts after it
    // stay aligned), the pulse counts and, without a file, the cells.
    constexpr std::size_t state_bytes = (sizeof(State) + 7) / 8 * 8;
    const std::size_t charge_at = state_bytes;
    const std::size_t pulses_at = charge_at + size * 8;
    const std::size_t cells_at = pulses_at + size * sizeof(std::uint32_t);
    shared_ = SharedMapping::anonymous(cells_at + (image_ ? 0 : size));
    state_ = new (shared_.data()) State();
    charge_ = shared_.data() + charge_at;
    cell_pulses_ = reinterpret_cast<std::uint32_t*>(shared_.data() + pulses_at);
    if (image_) {
        cells_ = image_->cells();
    } else {
        cells_ = shared_.data() + cells_at;
        std::fill_n(cells_, size, std::uint8_t{0xFF});
    }
    cell_faults_.assign(size, 0);
}

SimulatedBoard::~SimulatedBoard() = default;

std::string SimulatedBoard::error() const {
    return state_->port_failed ? "simulated port: Input/output error" : std::string();
}

bool SimulatedBoard::absent() const {
    return faults.no_board ||
           (faults.unplug_after && state_->accesses_since_power_on > *faults.unplug_after);
}

void SimulatedBoard::access(bool status_read) {
    ++state_->port_accesses;
    ++state_->accesses_since_power_on;
    // An unplugged board's timer has no power: its pulse never ends.
    if (!state_->pulse.running || absent())
        return;
    switch (pulse_timing.unit) {
    case PulseTiming::Unit::status_reads:
        if (status_read)
            ++state_->pulse.elapsed;
        break;
    case PulseTiming::Unit::port_accesses:
        ++state_->pulse.elapsed;
        break;
    case PulseTiming::Unit::microseconds:
        state_->pulse.elapsed = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(clock() - state_->pulse.started)
                .count());
        break;
    }
    if (state_->pulse.elapsed >= pulse_timing.length)
        end_pulse(true);
}

bool SimulatedBoard::call_fails() {
    if (!faults.port_error_after || state_->accesses_since_power_on < *faults.port_error_after)
        return false;
    ++state_->port_accesses;
    ++state_->accesses_since_power_on;
    state_->port_failed = true;
    return true;
}

// --- port side ---------------------------------------------------------------

void SimulatedBoard::write_data(std::uint8_t value) {
    if (call_fails())
        return;
    access(false);
    const std::uint8_t old = state_->data;
    state_->data = value;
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
    const std::uint8_t old = state_->control;
    state_->control = value;
    if (absent() || mode_ != BoardMode::bidirectional)
        return;
    const std::uint8_t before = line_levels(old);
    const std::uint8_t now = line_levels(value);
    const bool strobe_was_high = (before & 0x08) != 0;
    const bool strobe_high = (now & 0x08) != 0;
    if (strobe_was_high && !strobe_high) {
        state_->selected_latch = now & 0x07;
    } else if (!strobe_was_high && strobe_high) {
        const std::uint8_t old_pulse = state_->latches[6];
        state_->latches[state_->selected_latch] = now & 0x07;
        if (state_->selected_latch == 6)
            pulse_value_changed(old_pulse, state_->latches[6]);
        if (state_->selected_latch == 7)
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
    if (!(state_->control & direction_input) || faults.data_lines_unreadable)
        return state_->data;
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
        if (state_->registers[3] & 0x08)
            status |= status_error;
    } else {
        status |= status_error;
        if (state_->latches[7] & 0x04)
            status |= status_select;
    }
    bool acknowledge = false;
    if (state_->pulse_over && !faults.no_acknowledge) {
        if (state_->acknowledge_countdown == 0)
            acknowledge = true;
        else
            --state_->acknowledge_countdown;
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
        return state_->control;
    // The read operation on register 0 or 1 drives the chip's nibble while
    // the strobe is low: the board can only pull lines low, so a line reads
    // high only where both the port and the chip's bit leave it high.
    const bool strobe_low = (state_->data & 0x01) == 0;
    const bool group_low_selected = (state_->data & 0x02) == 0;
    const bool group_high_selected = (state_->data & 0x04) == 0;
    const std::uint8_t reg = state_->command & 0x03;
    if (!strobe_low || (state_->command & 0x0C) != 0 || reg > 1)
        return state_->control;
    // A read drives the chip's nibble through the low group's gates alone:
    // with that group not selected nothing drives the lines, and with the
    // high group selected as well its address registers fight the chip's
    // outputs. Either way what the port reads is not the chip's.
    if (!group_low_selected || group_high_selected) {
        violation(group_low_selected ? "read with both register groups selected"
                                     : "read without the low register group selected");
        return state_->control;
    }
    const std::uint8_t byte = chip_bus(true);
    const std::uint8_t nibble = reg == 0 ? (byte & 0x0F) : (byte >> 4);
    const std::uint8_t levels = line_levels(state_->control) & nibble;
    return static_cast<std::uint8_t>((state_->control & 0xF0) |
                                     ((levels ^ control_inversion) & 0x0F));
}

// --- unidirectional registers ------------------------------------------------

void SimulatedBoard::uni_strobe_edge(std::uint8_t old_data, std::uint8_t new_data) {
    const bool strobe_was_high = (old_data & 0x01) != 0;
    const bool strobe_high = (new_data & 0x01) != 0;
    if (strobe_was_high && !strobe_high) {
        state_->command = line_levels(state_->control);
        return;
    }
    if (strobe_was_high || !strobe_high)
        return;
    const std::uint8_t operation = state_->command >> 2;
    if (operation == 0)
        return; // a read: the board only drove the lines while the strobe was low
    const std::uint8_t value = line_levels(state_->control);
    for (int group = 0; group < 2; ++group) {
        const bool selected = (new_data & (group == 0 ? 0x02 : 0x04)) == 0;
        if (!selected)
            continue;
        const int reg = group * 4 + (state_->command & 0x03);
        const std::uint8_t old = state_->registers[reg];
        std::uint8_t next = old;
        if (operation == 1)
            next = value;
        else if (operation == 2)
            next = old | value;
        else
            next = old & value;
        state_->registers[reg] = next & 0x0F;
        if (reg == 3)
            pulse_value_changed(old & 0x07, state_->registers[3] & 0x07);
    }
}

// --- bidirectional latches ---------------------------------------------------

void SimulatedBoard::follow_address_latches() {
    if (mode_ != BoardMode::bidirectional || !(state_->latches[7] & 0x03))
        return;
    const std::uint8_t lines = (state_->control & direction_input) ? chip_bus(false) : state_->data;
    if (state_->latches[7] & 0x01)
        state_->address_low = lines;
    if (state_->latches[7] & 0x02)
        state_->address_high = lines;
}

} // namespace tarvello
