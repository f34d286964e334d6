#include "operations/chip_operations.h"

#include <algorithm>

namespace tarvello {

namespace {

// The socket has sixteen address lines, so no chip type reaches past 65536
// addresses; the clamp keeps a stray type value from driving wrapped
// addresses onto the chip.
constexpr std::int64_t max_chip_size = 65536;

std::int32_t chip_size(const Programmer& programmer) {
    const std::int64_t size = chip_size(programmer.chip_type);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(size, 0, max_chip_size));
}

// The step is tested on the chip address itself, not on the bytes done, so
// a read from 150 reports 200, 300, ... and one from 5 of 50 bytes none.
void report_if_due(ProgressSink& progress, std::int32_t address, std::int32_t step) {
    if (address % step == 0) {
        progress.report(address);
    }
}

// Drives the chip addresses start .. start+count-1 one after the other and
// runs `byte_step(i)` on each, i counting from 0; stops when a step fails.
template <typename ByteStep>
bool for_each_address(Programmer& programmer, std::int32_t start, std::int32_t count,
                      std::int32_t report_step, ProgressSink& progress, ByteStep byte_step) {
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t a = start + i;
        report_if_due(progress, a, report_step);
        programmer.set_address(a);
        if (!byte_step(i)) {
            return false;
        }
    }
    return true;
}

enum class CellVerdict { blank, programmed, unstable };

// Six reads in three pairs. A pair counts when its two reads agree; a
// disagreeing pair resets the count, so only the last two pairs decide:
// the first may be noise while the address lines settle. The two good
// pairs need not agree with each other; the last pair's value is judged.
CellVerdict judge_cell(Programmer& programmer) {
    std::uint16_t equal_pairs = 0;
    std::uint8_t x = 0;
    for (int pair = 0; pair < 3; ++pair) {
        x = programmer.read_byte();
        const std::uint8_t y = programmer.read_byte();
        equal_pairs = x == y ? static_cast<std::uint16_t>(equal_pairs + 1) : 0;
    }
    if (equal_pairs < 2) {
        return CellVerdict::unstable;
    }
    return x == blank_value ? CellVerdict::blank : CellVerdict::programmed;
}

} // namespace

EmptyTestOutcome empty_test(Programmer& programmer, ProgressSink& progress) {
    const std::int32_t size = chip_size(programmer);
    for (std::int32_t a = 0; a < size; ++a) {
        report_if_due(progress, a, read_report_step);
        programmer.set_address(a);
        switch (judge_cell(programmer)) {
        case CellVerdict::unstable:
            return EmptyTestOutcome::read_error;
        case CellVerdict::programmed:
            return EmptyTestOutcome::not_empty;
        case CellVerdict::blank:
            break;
        }
    }
    return EmptyTestOutcome::empty;
}

void read_chip(Programmer& programmer, std::int32_t start, std::int32_t count, std::uint8_t* dest,
               ProgressSink& progress) {
    for_each_address(programmer, start, count, read_report_step, progress, [&](std::int32_t i) {
        dest[i] = programmer.read_byte();
        return true;
    });
}

WriteOutcome write_chip(Programmer& programmer, std::int32_t chip_start, std::int32_t count,
                        const std::uint8_t* source, ProgressSink& progress) {
    // program_byte verifies by reading back and also fails when the board
    // never ended a pulse; the bytes before the failing one stay programmed.
    const bool all_taken =
        for_each_address(programmer, chip_start, count, write_report_step, progress,
                         [&](std::int32_t i) { return programmer.program_byte(source[i]); });
    return all_taken ? WriteOutcome::success : WriteOutcome::write_error;
}

CompareOutcome compare_chip(Programmer& programmer, std::int32_t chip_start, std::int32_t count,
                            const std::uint8_t* source, ProgressSink& progress) {
    const bool all_equal =
        for_each_address(programmer, chip_start, count, read_report_step, progress,
                         [&](std::int32_t i) { return programmer.read_byte() == source[i]; });
    return all_equal ? CompareOutcome::equal : CompareOutcome::not_equal;
}

} // namespace tarvello
