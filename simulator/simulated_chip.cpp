// The simulated chip's cells: how hard each bit programs, cell faults, and
// image files.
#include "simulator/simulated_board.h"

#include "simulator/simulated_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tarvello {

using simulated_lines::fault_stuck;
using simulated_lines::fault_unstable;
using simulated_lines::mix;

namespace {

std::string system_error(const std::string& path, const char* what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

} // namespace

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
    violations_ = 0;
    violation_log_.clear();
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

} // namespace tarvello
