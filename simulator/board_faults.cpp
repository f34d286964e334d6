/*
 * Turns a fault switch given as text into a change to a simulated board. One static table holds
 * the names and argument forms; parse_fault_switch checks the text against it, fault_text uses it
 * to choose hex or decimal, and apply_fault_switch sets a cell fault or a field of the board's
 * BoardFaults. Ranges are checked only while parsing, and apply_fault_switch relies on that when
 * it narrows values. A name added to the table also needs a branch there, or it parses and does
 * nothing.
 */
#include "simulator/board_faults.h"

#include "ports/typed_number.h"
#include "simulator/simulated_board.h"

#include <cstdio>

namespace tarvello {

namespace {

// The pointer leads into the static table, so it stays valid after the call; null means no switch
// has exactly that name.
const FaultSwitchInfo* find_switch(std::string_view name) {
    for (const auto& info : fault_switches()) {
        if (info.name == name)
            return &info;
    }
    return nullptr;
}

bool takes_address(const FaultSwitchInfo& info) {
    return info.argument == "ADDR";
}

} // namespace

const std::vector<FaultSwitchInfo>& fault_switches() {
    static const std::vector<FaultSwitchInfo> switches = {
        {"unstable", "ADDR", "the cell at ADDR reads a different value every time"},
        {"all-unstable", "",
         "every cell reads a different value every time, as with no chip seated in the socket"},
        {"stuck", "ADDR", "the cell at ADDR takes no programming pulse"},
        {"no-ack", "", "the board never acknowledges a pulse"},
        {"slow-ack", "N", "the acknowledge comes N status reads after the pulse ends"},
        {"ack-stuck-high", "", "the acknowledge line reads high all the time"},
        {"data-unreadable", "", "the port's data lines never turn to input"},
        {"control-reads-latch", "",
         "reading the control register returns the last byte written, as under ppdev"},
        {"unplug-after", "N", "the board stops answering after N port accesses"},
        {"port-error-after", "N", "every port call after the first N fails (Input/output error)"},
        {"no-board", "", "nothing is connected to the port"},
    };
    return switches;
}

std::optional<FaultSwitch> parse_fault_switch(std::string_view text, std::int32_t chip_size,
                                              std::string& error) {
    const auto equals = text.find('=');
    FaultSwitch fault;
    // Without '=', equals is npos and substr takes the whole text, so "no-ack" and "stuck=0x100"
    // both yield their name here.
    fault.name = std::string(text.substr(0, equals));
    const FaultSwitchInfo* info = find_switch(fault.name);
    if (info == nullptr) {
        error = "'" + fault.name + "' is not a fault the simulated board has";
        return std::nullopt;
    }
    const bool takes_value = !info->argument.empty();
    if (equals == std::string_view::npos) {
        if (takes_value) {
            error =
                fault.name + " needs a value: " + fault.name + "=" + std::string(info->argument);
            return std::nullopt;
        }
        return fault;
    }
    // The '=' alone is enough for a refusal: "no-ack=" fails here although nothing follows it.
    if (!takes_value) {
        error = fault.name + " takes no value";
        return std::nullopt;
    }
    const std::string_view value_text = text.substr(equals + 1);
    fault.value = parse_typed_number(value_text);
    if (!fault.value) {
        error = fault.name + ": '" + std::string(value_text) +
                "' is not a number (decimal, or hex as 0x100 or $100)";
        return std::nullopt;
    }
    // Addresses count from 0, so the chip size itself is already outside: with 65536 bytes, 0xFFFF
    // passes and 0x10000 is refused.
    if (takes_address(*info) && *fault.value >= static_cast<std::uint64_t>(chip_size)) {
        error = fault.name + ": address " + std::string(value_text) + " is outside the " +
                std::to_string(chip_size) + " bytes of the chip";
        return std::nullopt;
    }
    // slow_acknowledge has 32 bits, while the other counts are kept in 64: without this limit
    // 0x100000000 would be cut to 0, no delay at all.
    if (fault.name == "slow-ack" && *fault.value > 0xFFFFFFFFu) {
        error = fault.name + ": " + std::string(value_text) + " is too large";
        return std::nullopt;
    }
    return fault;
}

std::string fault_text(const FaultSwitch& fault) {
    if (!fault.value)
        return fault.name;
    // A value of 256 gives "stuck=0x100" but "slow-ack=256". The longest hex text, prefix and
    // terminator included, takes 19 of the 24 characters.
    if (const FaultSwitchInfo* info = find_switch(fault.name); info && takes_address(*info)) {
        char text[24];
        std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(*fault.value));
        return fault.name + "=" + text;
    }
    return fault.name + "=" + std::to_string(*fault.value);
}

// Calls for different switches add up, since each sets only its own fault; a repeated count
// replaces the earlier one. An unknown name matches no branch and changes nothing.
void apply_fault_switch(SimulatedBoard& board, const FaultSwitch& fault) {
    const std::uint64_t n = fault.value.value_or(0);
    BoardFaults& f = board.faults;
    if (fault.name == "unstable")
        board.set_unstable_cell(static_cast<std::int32_t>(n));
    else if (fault.name == "all-unstable")
        for (std::int32_t a = 0; a < board.chip_size(); ++a)
            board.set_unstable_cell(a);
    else if (fault.name == "stuck")
        board.set_stuck_cell(static_cast<std::int32_t>(n));
    else if (fault.name == "no-ack")
        f.no_acknowledge = true;
    else if (fault.name == "slow-ack")
        f.slow_acknowledge = static_cast<std::uint32_t>(n);
    else if (fault.name == "ack-stuck-high")
        f.acknowledge_stuck_high = true;
    else if (fault.name == "data-unreadable")
        f.data_lines_unreadable = true;
    else if (fault.name == "control-reads-latch")
        f.control_reads_latch = true;
    else if (fault.name == "unplug-after")
        f.unplug_after = n;
    else if (fault.name == "port-error-after")
        f.port_error_after = n;
    else if (fault.name == "no-board")
        f.no_board = true;
}

} // namespace tarvello
