#pragma once

#include "operations/chip_operations.h"
#include "operations/chip_outcome.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tarvello {

// The words the window's message dialog shows for the outcome of a chip
// command; tarvello-cli words the same outcome its own way, with addresses
// in C hex as a shell user types them. The first line is the verdict
// ("Write error", "DATA is not equal!"); where the outcome names a place,
// it follows on the same or the next line with the address as the hex grid
// shows it. UTF-8 (ASCII but for the dash of a read's advice), lines separated
// by '\n'.

// After a write whose board stopped answering: "the board stopped
// answering at $005A" (the first byte not confirmed), or "after the last
// byte", with the front end's way of writing an address.
std::string where_board_stopped(const ChipOutcome& outcome,
                                const std::function<std::string(std::int32_t)>& address);

// "1 byte is in the way", "3 bytes are in the way": a write refused
// before its first pulse.
std::string bytes_in_the_way(std::int32_t count);

// "$01A3": four upper-case hex digits, as the grid's address column.
std::string hex_address(std::int32_t address);
// "$3C"
std::string hex_byte(std::uint8_t value);

// How many unstable cells or differences the window's messages list (and
// the terminal's, without --verbose); a count says how many more there are.
inline constexpr std::size_t listed_at_most = 16;

// Lines 0 .. total-1 by `line`, one a line, the first `most` of them, then
// "and 12 more" when some are left out. Empty when total is 0.
std::string listed_lines(std::size_t total, std::size_t most,
                         const std::function<std::string(std::size_t)>& line);

// A read's verdict on its passes, in both front ends' words: "Read 8192
// bytes: verified (2 reads agree)", or the unstable cells with their reads,
// the first `most` of them ("Read 8192 bytes, 1 cell unstable: $0100 read
// $3A, $7A, $3A, $7A — check the chip's seating and the board's power").
// Empty for a single pass, which verifies nothing, and for a read that did
// not go through.
std::string read_verdict(const ChipOutcome& outcome, std::size_t most = listed_at_most);

// The result message of a chip command: the outcome's verdict, then the
// backend's note on a line of its own. Empty for a complete read without a
// note (the window shows "Data loaded" instead); a read of more passes
// says its read_verdict.
std::string chip_message(const ChipOutcome& outcome);

// A loop's result on a board that answered around it, as chip_message words it.
std::string empty_test_message(const EmptyTestResult& result);
std::string read_message(const ReadResult& result);
std::string write_message(const WriteResult& result);
std::string compare_message(const CompareResult& result);

// Why a command did not run, or why its result does not count.
std::string board_check_message(BoardCheck check);

// Why a write failed when the board's acknowledge line is stuck high, as a
// clause without the address: "the board's pulse acknowledge never went
// low, ...". Both front ends put it after their own naming of the byte.
std::string acknowledge_stuck_high_reason();

// "Port error while writing at $01A3: <reason>": the operation word
// ("reading", "writing", ...) tells the user which operation met it.
std::string port_error_message(const std::string& operation_word, std::int32_t address,
                               const std::string& reason);

} // namespace tarvello
