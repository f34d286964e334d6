#pragma once

#include "programmer/programmer.h"

#include <cstdint>

namespace tarvello {

// Receives the chip address an operation has reached. Loops call it for
// every address that is a multiple of their reporting step, before the
// address is driven onto the chip.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void report(std::int32_t address) = 0;
};

// A sink that ignores every report, for callers without a display.
class NullProgress final : public ProgressSink {
public:
    void report(std::int32_t) override {}
};

enum class EmptyTestOutcome { empty, not_empty, read_error };
enum class WriteOutcome { success, write_error };
enum class CompareOutcome { equal, not_equal };

inline constexpr std::int32_t read_report_step = 100;
inline constexpr std::int32_t write_report_step = 10;

// What every cell of an erased chip reads.
inline constexpr std::uint8_t blank_value = 0xFF;

// The chip loops. They know nothing of windows and do not reset the board:
// the caller hides its progress display, resets and reports the outcome.

// Every address 0 .. chip_type*8192-1, six reads each.
EmptyTestOutcome empty_test(Programmer& programmer, ProgressSink& progress);

// Chip addresses start .. start+count-1 into dest[0 .. count-1].
void read_chip(Programmer& programmer, std::int32_t start, std::int32_t count, std::uint8_t* dest,
               ProgressSink& progress);

// Programs source[0 .. count-1] at chip addresses chip_start on; stops at
// the first byte that does not take its value.
WriteOutcome write_chip(Programmer& programmer, std::int32_t chip_start, std::int32_t count,
                        const std::uint8_t* source, ProgressSink& progress);

// Compares source[0 .. count-1] with the chip from chip_start on; stops at
// the first difference.
CompareOutcome compare_chip(Programmer& programmer, std::int32_t chip_start, std::int32_t count,
                            const std::uint8_t* source, ProgressSink& progress);

} // namespace tarvello
