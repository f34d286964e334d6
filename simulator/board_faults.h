#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello {

// Faults of the board or the port that can be switched on to see how the
// program copes with them.
struct BoardFaults {
    // Nothing on the connector: writes go nowhere and the status lines float.
    bool no_board = false;
    // What the status register reads with no board (floating inputs).
    std::uint8_t floating_status = 0x7F;
    // The board never raises the acknowledge line (status 0x40).
    bool no_acknowledge = false;
    // The acknowledge line reads high all the time, pulse or not.
    bool acknowledge_stuck_high = false;
    // The acknowledge rises only this many status reads after the pulse ends.
    std::uint32_t slow_acknowledge = 0;
    // The port cannot switch its data lines to input: a read in input mode
    // returns the last value written to the data register.
    bool data_lines_unreadable = false;
    // Reading the control register returns the byte last written to it, not
    // the line levels (as ppdev's PPRCONTROL does): a unidirectional board's
    // answer on the control lines is never seen.
    bool control_reads_latch = false;
    // The board stops answering after this many port accesses, as when the
    // cable comes off in the middle of a run.
    std::optional<std::uint64_t> unplug_after;
    // Every port call after this many fails, as an ioctl that returns EIO
    // once the card or its driver is in trouble: the call does not reach
    // the board (a read returns 0xFF), and the port keeps the failure for
    // the caller to check, as the real ports do.
    std::optional<std::uint64_t> port_error_after;
};

class SimulatedBoard;

// One fault switch as a user names it on the command line: "stuck=0x100",
// "no-ack", "unplug-after=5000".
struct FaultSwitch {
    std::string name;
    std::optional<std::uint64_t> value;

    bool operator==(const FaultSwitch&) const = default;
};

// The switches there are, with the form and meaning shown in --help.
struct FaultSwitchInfo {
    std::string_view name;
    std::string_view argument; // "ADDR", "N", or empty for none
    std::string_view meaning;
};
const std::vector<FaultSwitchInfo>& fault_switches();

// Reads "NAME" or "NAME=N" (N decimal, or hex with 0x or $). Returns the
// switch, or nothing with `error` saying what is wrong. An address is checked
// against the chip size given.
std::optional<FaultSwitch> parse_fault_switch(std::string_view text, std::int32_t chip_size,
                                              std::string& error);

// The switch as it is written on the command line; addresses in hex.
std::string fault_text(const FaultSwitch& fault);

// Switches the fault on in the board.
void apply_fault_switch(SimulatedBoard& board, const FaultSwitch& fault);

} // namespace tarvello
