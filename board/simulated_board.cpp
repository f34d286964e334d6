#include "board/simulated_board.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tarvello {

namespace {

// The port inverts control bits 0, 1 and 3 on the way to the connector.
constexpr std::uint8_t control_inversion = 0x0B;
constexpr std::uint8_t direction_input = 0x20;

// Status lines the board leaves unconnected float high: the two reserved
// bits, paper-out, and busy, which the port inverts to 0.
constexpr std::uint8_t status_unused_lines = 0x27;
constexpr std::uint8_t status_error = 0x08;
constexpr std::uint8_t status_select = 0x10;
constexpr std::uint8_t status_acknowledge = 0x40;

constexpr std::uint8_t fault_unstable = 0x01;
constexpr std::uint8_t fault_stuck = 0x02;

std::uint8_t line_levels(std::uint8_t control) {
    return static_cast<std::uint8_t>((control & 0x0F) ^ control_inversion);
}

std::uint32_t mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

std::string system_error(const std::string& path, const char* what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

} // namespace

SimulatedBoard::SimulatedBoard(BoardMode mode, ChipType chip, std::uint32_t seed)
    : mode_(mode), chip_(chip), seed_(seed) {
    const auto size = static_cast<std::size_t>(chip) * 8192;
    cells_.assign(size, 0xFF);
    charge_.assign(size * 8, 0);
    cell_faults_.assign(size, 0);
    cell_pulses_.assign(size, 0);
}

// --- port side ---------------------------------------------------------------

void SimulatedBoard::write_data(std::uint8_t value) {
    ++port_accesses_;
    const std::uint8_t old = data_;
    data_ = value;
    if (faults.no_board)
        return;
    if (mode_ == BoardMode::unidirectional)
        uni_strobe_edge(old, value);
    else
        follow_address_latches();
}

void SimulatedBoard::write_control(std::uint8_t value) {
    ++port_accesses_;
    const std::uint8_t old = control_;
    control_ = value;
    if (faults.no_board || mode_ != BoardMode::bidirectional)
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
}

std::uint8_t SimulatedBoard::read_data() {
    ++port_accesses_;
    if (!(control_ & direction_input) || faults.data_lines_unreadable)
        return data_;
    if (faults.no_board || mode_ == BoardMode::unidirectional)
        return 0xFF; // nothing drives the lines; the inputs float high
    return chip_bus();
}

std::uint8_t SimulatedBoard::read_status() {
    ++port_accesses_;
    if (faults.no_board)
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
    if (pulse_active_ && !acknowledge_ && !faults.no_acknowledge) {
        if (acknowledge_countdown_ == 0)
            acknowledge_ = true;
        else
            --acknowledge_countdown_;
    }
    if (acknowledge_)
        status |= status_acknowledge;
    return status;
}

std::uint8_t SimulatedBoard::read_control() {
    ++port_accesses_;
    if (faults.no_board || mode_ != BoardMode::unidirectional)
        return control_;
    // The read operation on register 0 or 1 drives the chip's nibble while
    // the strobe is low: the board can only pull lines low, so a line reads
    // high only where both the port and the chip's bit leave it high.
    const bool strobe_low = (data_ & 0x01) == 0;
    const bool group_low_selected = (data_ & 0x02) == 0;
    const std::uint8_t reg = command_ & 0x03;
    if (!strobe_low || !group_low_selected || (command_ & 0x0C) != 0 || reg > 1)
        return control_;
    const std::uint8_t byte = chip_bus();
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
    const std::uint8_t lines = (control_ & direction_input) ? chip_bus() : data_;
    if (latches_[7] & 0x01)
        address_low_ = lines;
    if (latches_[7] & 0x02)
        address_high_ = lines;
}

// --- the socket --------------------------------------------------------------

SimulatedBoard::Socket SimulatedBoard::socket() const {
    Socket s{};
    if (mode_ == BoardMode::unidirectional) {
        const std::uint8_t chip_control = registers_[2];
        s.output_enable_low = (chip_control & 0x01) == 0;
        s.chip_enable_low = (chip_control & 0x02) == 0;
        s.pin27_high = (chip_control & 0x04) != 0;
        s.pin1_high = (chip_control & 0x08) != 0;
        s.pulse = registers_[3] & 0x07;
        s.address = static_cast<std::uint16_t>(registers_[4] | (registers_[5] << 4) |
                                               (registers_[6] << 8) | (registers_[7] << 12));
    } else {
        s.output_enable_low = (latches_[4] & 0x01) == 0;
        s.chip_enable_low = (latches_[4] & 0x02) == 0;
        s.pin27_high = (latches_[5] & 0x01) != 0;
        s.pin1_high = (latches_[5] & 0x02) != 0;
        s.pulse = latches_[6] & 0x07;
        s.address = static_cast<std::uint16_t>(address_low_ | (address_high_ << 8));
    }
    return s;
}

std::int32_t SimulatedBoard::cell_address(const Socket& s) const {
    // A0-A13 come from the address latches; the board's bits 14 and 15 reach
    // no socket pin. Pins 27 and 1 are address inputs only on the larger
    // chips, and Vpp on pin 1 reads as a high level.
    std::int32_t a = s.address & 0x3FFF;
    switch (chip_) {
    case ChipType::eprom_2764:
        return a & 0x1FFF; // pin 26 is not connected on a 2764
    case ChipType::eprom_27128:
        return a;
    case ChipType::eprom_27256:
        return a | (s.pin27_high ? 0x4000 : 0);
    case ChipType::eprom_27512:
        return a | (s.pin27_high ? 0x4000 : 0) | ((s.pin1_high || (s.pulse & 0x01)) ? 0x8000 : 0);
    }
    return 0;
}

bool SimulatedBoard::chip_outputs_enabled(const Socket& s) const {
    // Vpp on pin 22 is far above a high level: the outputs stay off.
    return s.chip_enable_low && s.output_enable_low && !(s.pulse & 0x02);
}

bool SimulatedBoard::programming_conditions(const Socket& s) const {
    const bool vpp_pin1 = (s.pulse & 0x01) != 0;
    const bool vpp_pin22 = (s.pulse & 0x02) != 0;
    if (!s.chip_enable_low)
        return false;
    switch (chip_) {
    case ChipType::eprom_2764:
    case ChipType::eprom_27128:
        // Vpp on pin 1, /OE high, and the pulse on /PGM (pin 27) low.
        return vpp_pin1 && !vpp_pin22 && !s.output_enable_low && !s.pin27_high;
    case ChipType::eprom_27256:
        // Vpp on pin 1, /OE high; pin 27 is A14.
        return vpp_pin1 && !vpp_pin22 && !s.output_enable_low;
    case ChipType::eprom_27512:
        // Vpp on the combined /OE-Vpp pin 22; pin 1 is A15 and must not see Vpp.
        return vpp_pin22 && !vpp_pin1;
    }
    return false;
}

std::uint8_t SimulatedBoard::read_cell(std::int32_t cell) {
    std::uint8_t value = cells_[static_cast<std::size_t>(cell)];
    if (cell_faults_[static_cast<std::size_t>(cell)] & fault_unstable) {
        noise_ = mix(noise_ + 0x6D2B79F5u);
        std::uint8_t flip = static_cast<std::uint8_t>(noise_);
        if (flip == 0)
            flip = 0x10;
        value ^= flip;
    }
    return value;
}

// What the chip's data lines carry: the chip's output when it is enabled,
// else whatever the board drives, else the pull-ups.
std::uint8_t SimulatedBoard::chip_bus() {
    const Socket s = socket();
    if (chip_outputs_enabled(s))
        return read_cell(cell_address(s));
    if (mode_ == BoardMode::unidirectional && !s.output_enable_low)
        return static_cast<std::uint8_t>((registers_[0] & 0x0F) | (registers_[1] << 4));
    return 0xFF;
}

std::uint8_t SimulatedBoard::programming_data(const Socket& s) const {
    if (mode_ == BoardMode::unidirectional) {
        // The board drives registers 0 and 1 onto the chip while /OE is high.
        if (s.output_enable_low)
            return 0xFF;
        return static_cast<std::uint8_t>((registers_[0] & 0x0F) | (registers_[1] << 4));
    }
    if (control_ & direction_input)
        return 0xFF; // the port is not driving the lines
    return data_;
}

// --- programming -------------------------------------------------------------

void SimulatedBoard::pulse_value_changed(std::uint8_t old_pulse, std::uint8_t new_pulse) {
    const bool was_requested = (old_pulse & 0x04) != 0;
    const bool requested = (new_pulse & 0x04) != 0;
    if (!was_requested && requested) {
        ++pulse_requests_;
        pulse_active_ = true;
        acknowledge_ = false;
        acknowledge_countdown_ = acknowledge_delay;
        apply_pulse();
    } else if (was_requested && !requested) {
        pulse_active_ = false;
        acknowledge_ = false;
    }
}

void SimulatedBoard::apply_pulse() {
    const Socket s = socket();
    if (!programming_conditions(s))
        return;
    const std::int32_t cell = cell_address(s);
    const auto index = static_cast<std::size_t>(cell);
    ++programming_pulses_total_;
    ++cell_pulses_[index];
    if (cell_faults_[index] & fault_stuck)
        return;
    const std::uint8_t data = programming_data(s);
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

std::uint8_t SimulatedBoard::bit_threshold(std::int32_t cell, int bit) const {
    // Cells differ in how hard they program, and bits within a cell differ
    // below that, so that a byte is programmed a few bits at a time.
    const std::uint32_t c = mix(seed_ ^ mix(static_cast<std::uint32_t>(cell) + 0x51ED270Bu));
    const std::uint32_t cell_limit = 1 + c % max_pulses_;
    const std::uint32_t b = mix(c + static_cast<std::uint32_t>(bit) * 0x9E3779B9u);
    return static_cast<std::uint8_t>(1 + b % cell_limit);
}

void SimulatedBoard::set_max_pulses(std::uint8_t max_pulses) {
    max_pulses_ = max_pulses == 0 ? 1 : max_pulses;
}

void SimulatedBoard::set_unstable_cell(std::int32_t address, bool on) {
    auto& f = cell_faults_.at(static_cast<std::size_t>(address));
    f = static_cast<std::uint8_t>(on ? (f | fault_unstable) : (f & ~fault_unstable));
}

void SimulatedBoard::set_stuck_cell(std::int32_t address, bool on) {
    auto& f = cell_faults_.at(static_cast<std::size_t>(address));
    f = static_cast<std::uint8_t>(on ? (f | fault_stuck) : (f & ~fault_stuck));
}

// --- the chip ----------------------------------------------------------------

std::uint8_t SimulatedBoard::chip_byte(std::int32_t address) const {
    return cells_.at(static_cast<std::size_t>(address));
}

void SimulatedBoard::set_chip_byte(std::int32_t address, std::uint8_t value) {
    const auto index = static_cast<std::size_t>(address);
    cells_.at(index) = value;
    std::fill_n(charge_.begin() + static_cast<std::ptrdiff_t>(index * 8), 8, std::uint8_t{0});
}

bool SimulatedBoard::is_blank() const {
    for (const std::uint8_t b : cells_)
        if (b != 0xFF)
            return false;
    return true;
}

void SimulatedBoard::erase() {
    std::fill(cells_.begin(), cells_.end(), std::uint8_t{0xFF});
    std::fill(charge_.begin(), charge_.end(), std::uint8_t{0});
}

std::uint32_t SimulatedBoard::pulses_needed(std::int32_t address, std::uint8_t value) const {
    std::uint32_t needed = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (!(value & (1u << bit)))
            needed = std::max<std::uint32_t>(needed, bit_threshold(address, bit));
    return needed;
}

std::uint32_t SimulatedBoard::programming_pulses(std::int32_t address) const {
    return cell_pulses_.at(static_cast<std::size_t>(address));
}

void SimulatedBoard::reset_counters() {
    pulse_requests_ = 0;
    programming_pulses_total_ = 0;
    port_accesses_ = 0;
    std::fill(cell_pulses_.begin(), cell_pulses_.end(), 0u);
}

// --- image files -------------------------------------------------------------

std::string SimulatedBoard::load_image(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return system_error(path, "cannot open");
    std::vector<std::uint8_t> bytes(cells_.size() + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    const int read_errno = errno;
    std::fclose(file);
    if (failed) {
        errno = read_errno;
        return system_error(path, "cannot read");
    }
    if (got > cells_.size())
        return path + ": larger than the " + std::to_string(cells_.size()) + " bytes of a " +
               std::string(chip_name(chip_)) + "; the chip was left as it was";
    erase();
    std::copy_n(bytes.begin(), got, cells_.begin());
    return {};
}

std::string SimulatedBoard::save_image(const std::string& path) const {
    // Written beside the target and renamed over it, so that a failed write
    // never leaves a half image in place of the last good one.
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return system_error(temporary, "cannot create");
    const std::size_t put = std::fwrite(cells_.data(), 1, cells_.size(), file);
    const bool write_failed = put != cells_.size() || std::fflush(file) != 0;
    const int write_errno = errno;
    const bool close_failed = std::fclose(file) != 0;
    if (write_failed || close_failed) {
        if (write_failed)
            errno = write_errno;
        std::string reason = system_error(temporary, "cannot write");
        std::remove(temporary.c_str());
        return reason;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::string reason = system_error(path, "cannot replace");
        std::remove(temporary.c_str());
        return reason;
    }
    return {};
}

} // namespace tarvello
