// The simulated chip's cells: how hard each bit programs, cell faults, and
// image files.
#include "simulator/simulated_board.h"

#include "simulator/simulated_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tarvello {

using simulated_lines::fault_stuck;
using simulated_lines::fault_unstable;
using simulated_lines::mix;

namespace {

// The reason comes from errno, so call this before another library call can overwrite it.
std::string system_error(const std::string& path, const char* what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

// A cell's index, for the calls a test makes with an address of its choice.
std::size_t cell_index(std::int32_t address, std::int32_t size) {
    if (address < 0 || address >= size)
        throw std::out_of_range("cell " + std::to_string(address) + " of a chip of " +
                                std::to_string(size));
    return static_cast<std::size_t>(address);
}

} // namespace

// Thresholds are not stored but computed anew from the seed, cell and bit, so the same seed and
// pulse limit give the same chip in every run.
std::uint8_t SimulatedBoard::bit_threshold(std::int32_t cell, int bit) const {
    // Cells differ in how hard they program, and bits within a cell differ
    // below that, so that a byte is programmed a few bits at a time.
    const std::uint32_t c = mix(seed_ ^ mix(static_cast<std::uint32_t>(cell) + 0x51ED270Bu));
    // The cell's limit falls in 1 to max_pulses_, and each bit's threshold in 1 to that limit.
    // With max_pulses_ 20 and c % 20 equal to 6, the limit is 7 and the cell's bits need 1 to 7
    // pulses.
    const std::uint32_t cell_limit = 1 + c % max_pulses_;
    const std::uint32_t b = mix(c + static_cast<std::uint32_t>(bit) * 0x9E3779B9u);
    return static_cast<std::uint8_t>(1 + b % cell_limit);
}

void SimulatedBoard::set_max_pulses(std::uint8_t max_pulses) {
    // Zero becomes 1 because bit_threshold takes a remainder by this value. A new limit also moves
    // the thresholds of cells that already hold charge.
    max_pulses_ = max_pulses == 0 ? 1 : max_pulses;
}

void SimulatedBoard::set_unstable_cell(std::int32_t address, bool on) {
    // A negative address turns into a huge index in the cast, so at() throws for it too.
    auto& f = cell_faults_.at(static_cast<std::size_t>(address));
    f = static_cast<std::uint8_t>(on ? (f | fault_unstable) : (f & ~fault_unstable));
}

void SimulatedBoard::set_stuck_cell(std::int32_t address, bool on) {
    auto& f = cell_faults_.at(static_cast<std::size_t>(address));
    f = static_cast<std::uint8_t>(on ? (f | fault_stuck) : (f & ~fault_stuck));
}

// --- the chip ----------------------------------------------------------------

std::uint8_t SimulatedBoard::chip_byte(std::int32_t address) const {
    return cells_[cell_index(address, size_)];
}

void SimulatedBoard::set_chip_byte(std::int32_t address, std::uint8_t value) {
    const std::size_t index = cell_index(address, size_);
    cells_[index] = value;
    // The charge belongs to the old contents. Left in place, it would let a later pulse clear a
    // bit sooner than its threshold says.
    std::fill_n(charge_ + index * 8, 8, std::uint8_t{0});
}

bool SimulatedBoard::is_blank() const {
    return std::all_of(cells_, cells_ + size_, [](std::uint8_t b) { return b == 0xFF; });
}

void SimulatedBoard::erase() {
    const auto size = static_cast<std::size_t>(size_);
    std::fill_n(cells_, size, std::uint8_t{0xFF});
    // Charge goes with the bits, so each bit needs its full number of pulses again. Pulse counts
    // and cell faults stay.
    std::fill_n(charge_, size * 8, std::uint8_t{0});
}

std::uint32_t SimulatedBoard::pulses_needed(std::int32_t address, std::uint8_t value) const {
    std::uint32_t needed = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (!(value & (1u << bit)))
            needed = std::max<std::uint32_t>(needed, bit_threshold(address, bit));
    return needed;
}

std::uint32_t SimulatedBoard::programming_pulses(std::int32_t address) const {
    return cell_pulses_[cell_index(address, size_)];
}

void SimulatedBoard::reset_counters() {
    // The charge is not a counter and stays, so a half-programmed cell keeps its progress. The
    // access count behind unplug_after stays as well.
    state_->pulse_requests = 0;
    state_->programming_pulses_total = 0;
    state_->port_accesses = 0;
    state_->violations = 0;
    violation_log_.clear();
    std::fill_n(cell_pulses_, static_cast<std::size_t>(size_), 0u);
}

// --- image files -------------------------------------------------------------

std::string SimulatedBoard::load_image(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return system_error(path, "cannot open");
    const auto size = static_cast<std::size_t>(size_);
    // The extra byte reveals a file that is too long: for a chip of 65536 bytes, reading 65537
    // means there is more than fits.
    std::vector<std::uint8_t> bytes(size + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    // fclose may change errno, so the read's reason is kept across it.
    const int read_errno = errno;
    std::fclose(file);
    if (failed) {
        errno = read_errno;
        return system_error(path, "cannot read");
    }
    if (got > size)
        return path + ": larger than the " + std::to_string(size) + " bytes of a " +
               std::string(chip_name(chip_)) + "; the chip was left as it was";
    // The chip is touched only after every check has passed, so a failed load changes nothing.
    // Cells beyond a short file stay 0xFF.
    erase();
    std::copy_n(bytes.begin(), got, cells_);
    return {};
}

} // namespace tarvello
