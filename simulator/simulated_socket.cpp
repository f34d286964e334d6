// The simulated board's socket: which pins the board drives, when the chip
// gives data, and the timed programming pulse.
#include "simulator/simulated_board.h"

#include "simulator/simulated_lines.h"

#include <algorithm>

namespace tarvello {

using simulated_lines::direction_input;
using simulated_lines::fault_stuck;
using simulated_lines::fault_unstable;
using simulated_lines::mix;

namespace {

constexpr std::size_t violation_log_size = 32;

} // namespace

SimulatedBoard::Socket SimulatedBoard::socket() const {
    Socket s{};
    if (mode_ == BoardMode::unidirectional) {
        const std::uint8_t chip_control = state_->registers[2];
        s.output_enable_low = (chip_control & 0x01) == 0;
        s.chip_enable_low = (chip_control & 0x02) == 0;
        s.pin27_high = (chip_control & 0x04) != 0;
        s.pin1_high = (chip_control & 0x08) != 0;
        s.pulse = state_->registers[3] & 0x07;
        s.address =
            static_cast<std::uint16_t>(state_->registers[4] | (state_->registers[5] << 4) |
                                       (state_->registers[6] << 8) | (state_->registers[7] << 12));
    } else {
        s.output_enable_low = (state_->latches[4] & 0x01) == 0;
        s.chip_enable_low = (state_->latches[4] & 0x02) == 0;
        s.pin27_high = (state_->latches[5] & 0x01) != 0;
        s.pin1_high = (state_->latches[5] & 0x02) != 0;
        s.pulse = state_->latches[6] & 0x07;
        s.address = static_cast<std::uint16_t>(state_->address_low | (state_->address_high << 8));
    }
    return s;
}

std::int32_t SimulatedBoard::cell_address(const Socket& s) const {
    // A0-A13 come from the address latches, as far as the chip has them
    // (pin 26 is not connected on a 2764); the board's bits 14 and 15 reach
    // no socket pin. Pins 27 and 1 are address inputs only where the chip's
    // row says so, and Vpp on pin 1 reads as a high level.
    const ChipSpec& row = chip_spec(chip_);
    std::int32_t a = s.address & (std::min(row.size, 0x4000) - 1);
    if (row.a14_line == LineRole::address && s.pin27_high)
        a |= 0x4000;
    if (row.a15_line == LineRole::address && (s.pin1_high || (s.pulse & 0x01)))
        a |= 0x8000;
    return a;
}

const char* SimulatedBoard::read_refusal(const Socket& s) const {
    if (!s.chip_enable_low)
        return "chip enable high";
    if (!s.output_enable_low)
        return "output enable high";
    // Vpp on pin 22 is far above a high level: the outputs stay off.
    if (s.pulse & 0x02)
        return "programming voltage on pin 22";
    if (s.pulse & 0x01)
        return "programming voltage on pin 1";
    if (chip_spec(chip_).a14_line == LineRole::program && !s.pin27_high)
        return "/PGM (pin 27) low";
    return nullptr;
}

const char* SimulatedBoard::programming_refusal(const Socket& s) const {
    const bool vpp_pin1 = (s.pulse & 0x01) != 0;
    const bool vpp_pin22 = (s.pulse & 0x02) != 0;
    if (!s.chip_enable_low)
        return "chip enable high";
    if (s.output_enable_low)
        return "output enable low";
    const ChipSpec& row = chip_spec(chip_);
    if (row.vpp == VppPin::pin22) {
        // Vpp on the combined /OE-Vpp pin 22; pin 1 is A15 and must not see Vpp.
        if (!vpp_pin22)
            return "no programming voltage on pin 22";
        if (vpp_pin1)
            return vpp_on_a15_refusal_.c_str();
        return nullptr;
    }
    if (!vpp_pin1)
        return "no programming voltage on pin 1";
    if (vpp_pin22)
        return "programming voltage on pin 22 (/OE)";
    // Where pin 27 is /PGM (2764, 27128) the pulse is on it; on the 27256 it
    // is A14.
    if (row.a14_line == LineRole::program && s.pin27_high)
        return "/PGM (pin 27) high";
    return nullptr;
}

std::uint8_t SimulatedBoard::read_cell(std::int32_t cell) {
    std::uint8_t value = cells_[static_cast<std::size_t>(cell)];
    if (cell_faults_[static_cast<std::size_t>(cell)] & fault_unstable) {
        state_->noise = mix(state_->noise + 0x6D2B79F5u);
        std::uint8_t flip = static_cast<std::uint8_t>(state_->noise);
        if (flip == 0)
            flip = 0x10;
        value ^= flip;
    }
    return value;
}

// The chip's output when it gives data, else whatever the board drives,
// else the pull-ups. A port read of a selected chip that gives no data is a
// protocol fault; a deselected one is how the detection sees the pull-ups.
std::uint8_t SimulatedBoard::chip_bus(bool port_read) {
    const Socket s = socket();
    const char* refusal = read_refusal(s);
    std::uint8_t value = 0xFF;
    if (refusal == nullptr)
        value = read_cell(cell_address(s));
    else if (mode_ == BoardMode::unidirectional && !s.output_enable_low)
        value =
            static_cast<std::uint8_t>((state_->registers[0] & 0x0F) | (state_->registers[1] << 4));
    if (port_read) {
        // On the unidirectional board /OE high puts registers 0 and 1 onto
        // the data lines: a read then sees the board's own byte, whether the
        // chip is selected or not.
        if (mode_ == BoardMode::unidirectional && !s.output_enable_low)
            violation("read while the board drives the data lines (output enable high)");
        else if (refusal != nullptr && s.chip_enable_low)
            violation(std::string("read of a chip that gives no data: ") + refusal);
        notify(ChipEvent::read, value);
    }
    return value;
}

std::uint8_t SimulatedBoard::programming_data(const Socket& s) const {
    if (mode_ == BoardMode::unidirectional) {
        // The board drives registers 0 and 1 onto the chip while /OE is high.
        if (s.output_enable_low)
            return 0xFF;
        return static_cast<std::uint8_t>((state_->registers[0] & 0x0F) |
                                         (state_->registers[1] << 4));
    }
    if (state_->control & direction_input)
        return 0xFF; // the port is not driving the lines
    return state_->data;
}

// --- observation ---------------------------------------------------------------

PinSnapshot SimulatedBoard::pins(ChipEvent event) const {
    const Socket s = socket();
    PinSnapshot p;
    p.event = event;
    p.mode = mode_;
    p.chip = chip_;
    p.address = s.address;
    p.cell = cell_address(s);
    p.data = programming_data(s);
    p.chip_enable_low = s.chip_enable_low;
    p.output_enable_low = s.output_enable_low;
    p.pin27_high = s.pin27_high;
    p.pin1_high = s.pin1_high;
    p.vpp_pin1 = (s.pulse & 0x01) != 0;
    p.vpp_pin22 = (s.pulse & 0x02) != 0;
    p.pulse_request = (s.pulse & 0x04) != 0;
    return p;
}

void SimulatedBoard::notify(ChipEvent event, std::uint8_t data, bool programmed) {
    if (!on_chip_event)
        return;
    PinSnapshot p = pins(event);
    p.data = data;
    p.programmed = programmed;
    on_chip_event(p);
}

void SimulatedBoard::violation(std::string what) {
    ++state_->violations;
    if (violation_log_.size() < violation_log_size)
        violation_log_.push_back(std::move(what));
}

// --- the pulse -----------------------------------------------------------------

void SimulatedBoard::pulse_value_changed(std::uint8_t old_pulse, std::uint8_t new_pulse) {
    const bool was_requested = (old_pulse & 0x04) != 0;
    const bool requested = (new_pulse & 0x04) != 0;
    if (!was_requested && requested) {
        ++state_->pulse_requests;
        const Socket s = socket();
        state_->pulse = Pulse{};
        state_->pulse.running = true;
        state_->pulse.started = clock();
        state_->pulse.cell = cell_address(s);
        state_->pulse.data = programming_data(s);
        state_->pulse_over = false;
        state_->acknowledge_countdown = faults.slow_acknowledge;
        notify(ChipEvent::pulse_start, state_->pulse.data);
        if (const char* refusal = programming_refusal(s)) {
            state_->pulse.spoiled = true;
            violation(std::string("pulse in a wrong state: ") + refusal);
        }
    } else if (was_requested && !requested) {
        if (state_->pulse.running)
            end_pulse(false);
        state_->pulse_over = false;
    }
}

void SimulatedBoard::watch_pulse() {
    if (!state_->pulse.running || state_->pulse.spoiled)
        return;
    const Socket s = socket();
    const char* refusal = programming_refusal(s);
    std::string why;
    if (refusal != nullptr)
        why = refusal;
    else if (cell_address(s) != state_->pulse.cell)
        why = "address changed";
    else if (programming_data(s) != state_->pulse.data)
        why = "data changed";
    else
        return;
    state_->pulse.spoiled = true;
    violation("pins changed during the pulse: " + why);
}

void SimulatedBoard::end_pulse(bool time_over) {
    state_->pulse.running = false;
    if (!time_over && !state_->pulse.spoiled) {
        state_->pulse.spoiled = true;
        violation("pulse cut short after " + std::to_string(state_->pulse.elapsed) + " of " +
                  std::to_string(pulse_timing.length) + " counts");
    }
    if (time_over)
        state_->pulse_over = true;
    if (!state_->pulse.spoiled)
        program_cell(state_->pulse.cell, state_->pulse.data);
    notify(ChipEvent::pulse_end, state_->pulse.data, !state_->pulse.spoiled);
}

void SimulatedBoard::program_cell(std::int32_t cell, std::uint8_t data) {
    const auto index = static_cast<std::size_t>(cell);
    ++state_->programming_pulses_total;
    ++cell_pulses_[index];
    if (cell_faults_[index] & fault_stuck)
        return;
    std::uint8_t value = cells_[index];
    const std::uint8_t to_clear = value & static_cast<std::uint8_t>(~data);
    for (int bit = 0; bit < 8; ++bit) {
        if (!(to_clear & (1u << bit)))
            continue;
        std::uint8_t& charge = charge_[index * 8 + static_cast<std::size_t>(bit)];
        if (charge < 255)
            ++charge;
        if (charge >= bit_threshold(cell, bit))
            value &= static_cast<std::uint8_t>(~(1u << bit));
    }
    cells_[index] = value;
}

} // namespace tarvello
