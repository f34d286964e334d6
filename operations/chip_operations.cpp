#include "operations/chip_operations.h"

#include <algorithm>
#include <utility>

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

// Why for_each_address stopped early.
enum class Stop { none, step, cancelled, port_error };

struct Walk {
    Stop stop = Stop::none;
    std::int32_t address = 0; // where it stopped
    std::string port_error;
};

// Drives the chip addresses start .. start+count-1 one after the other and
// runs `byte_step(i)` on each, i counting from 0. Stops when a step returns
// false, when the sink asks to stop (checked after the report, so a Cancel
// seen while the progress display was repainted stops at the address just
// shown), or when the port failed during a byte. The port is asked after
// each byte: bytes measured through a failing port mean nothing, and a
// write must not go on pulsing into one.
template <typename ByteStep>
Walk for_each_address(Programmer& programmer, std::int32_t start, std::int32_t count,
                      std::int32_t report_step, ProgressSink& progress, ByteStep byte_step) {
    Walk walk;
    // The board may have been switched off or replugged since the last
    // command: its first address goes out in full.
    programmer.forget_board_state();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t a = start + i;
        walk.address = a;
        report_if_due(progress, a, report_step);
        if (progress.cancelled()) {
            walk.stop = Stop::cancelled;
            return walk;
        }
        programmer.set_address(a);
        const bool went_on = byte_step(i);
        if (programmer.port_failed()) {
            walk.port_error = programmer.port_error();
            walk.stop = Stop::port_error;
            return walk;
        }
        if (!went_on) {
            walk.stop = Stop::step;
            return walk;
        }
    }
    walk.address = start + count;
    return walk;
}

enum class CellVerdict { blank, programmed, unstable };

// Six reads in three pairs. A pair counts when its two reads agree; a
// disagreeing pair resets the count, so only the last two pairs decide:
// the first may be noise while the address lines settle. The two good
// pairs need not agree with each other; the last pair's value is judged.
CellVerdict judge_cell(Programmer& programmer, std::uint8_t& value) {
    std::uint16_t equal_pairs = 0;
    std::uint8_t x = 0;
    for (int pair = 0; pair < 3; ++pair) {
        x = programmer.read_byte();
        const std::uint8_t y = programmer.read_byte();
        equal_pairs = x == y ? static_cast<std::uint16_t>(equal_pairs + 1) : 0;
    }
    value = x;
    if (equal_pairs < 2) {
        return CellVerdict::unstable;
    }
    return x == blank_value ? CellVerdict::blank : CellVerdict::programmed;
}

} // namespace

BoardCheck check_board(Programmer& programmer, bool before_write) {
    if (!programmer.board_answers()) {
        return BoardCheck::no_answer;
    }
    if (before_write && programmer.reads_data_lines()) {
        for (const std::uint8_t pattern : {std::uint8_t{0x00}, std::uint8_t{0xA5}}) {
            if (programmer.probe_bidirectional(pattern) == pattern) {
                return BoardCheck::read_back_broken;
            }
        }
    }
    return BoardCheck::answers;
}

BoardRun run_on_board(Programmer& programmer, bool writes, const std::function<void()>& loop) {
    BoardRun run;
    run.before = check_board(programmer, writes);
    if (run.ran()) {
        loop();
        run.answered_after = programmer.port_failed() || programmer.board_answers();
    }
    programmer.reset_programmer();
    run.port_failure = programmer.port_error();
    return run;
}

EmptyTestResult empty_test(Programmer& programmer, ProgressSink& progress) {
    EmptyTestResult result;
    CellVerdict verdict = CellVerdict::blank;
    const Walk walk = for_each_address(programmer, 0, chip_size(programmer), read_report_step,
                                       progress, [&](std::int32_t) {
                                           verdict = judge_cell(programmer, result.value);
                                           return verdict == CellVerdict::blank;
                                       });
    result.address = walk.address;
    switch (walk.stop) {
    case Stop::none:
        result.outcome = EmptyTestOutcome::empty;
        result.value = blank_value;
        break;
    case Stop::step:
        result.outcome = verdict == CellVerdict::unstable ? EmptyTestOutcome::read_error
                                                          : EmptyTestOutcome::not_empty;
        break;
    case Stop::cancelled:
        result.outcome = EmptyTestOutcome::cancelled;
        break;
    case Stop::port_error:
        result.outcome = EmptyTestOutcome::port_error;
        result.port_error = walk.port_error;
        break;
    }
    return result;
}

namespace {

// The value a cell read most often; of equals, the one read first.
std::uint8_t most_frequent(const std::vector<std::uint8_t>& reads) {
    std::uint8_t best = reads.front();
    std::ptrdiff_t best_count = 0;
    for (const std::uint8_t value : reads) {
        const std::ptrdiff_t n = std::count(reads.begin(), reads.end(), value);
        if (n > best_count) {
            best = value;
            best_count = n;
        }
    }
    return best;
}

ReadOutcome stopped_outcome(const Walk& walk) {
    return walk.stop == Stop::cancelled    ? ReadOutcome::cancelled
           : walk.stop == Stop::port_error ? ReadOutcome::port_error
                                           : ReadOutcome::complete;
}

} // namespace

ReadResult read_chip(Programmer& programmer, std::int32_t start, std::int32_t count,
                     std::uint8_t* dest, ProgressSink& progress, int passes) {
    ReadResult result;
    result.count = count;
    result.passes = std::clamp(passes, single_read, most_read_passes);
    const auto size = static_cast<std::size_t>(std::max(count, 0));
    // Every pass's bytes, pass after pass: 1 MB at most for 16 passes of a 27512.
    std::vector<std::uint8_t> reads(size * static_cast<std::size_t>(result.passes - 1));
    for (int pass = 0; pass < result.passes; ++pass) {
        std::uint8_t* into =
            pass == 0 ? dest : reads.data() + size * static_cast<std::size_t>(pass - 1);
        progress.begin_pass(pass + 1, result.passes);
        const Walk walk = for_each_address(programmer, start, count, read_report_step, progress,
                                           [&](std::int32_t i) {
                                               into[i] = programmer.read_byte();
                                               return true;
                                           });
        result.address = walk.address;
        result.port_error = walk.port_error;
        result.outcome = stopped_outcome(walk);
        if (result.outcome != ReadOutcome::complete) {
            return result;
        }
    }
    // The cells where a pass disagrees with the first are read again, one
    // after the other: a cell that only settled late (a slow output, a
    // glitch in one pass) reads the same twice in a row then; one that
    // flickers does not.
    const auto pass_byte = [&](int pass, std::size_t i) {
        return pass == 0 ? dest[i] : reads[size * static_cast<std::size_t>(pass - 1) + i];
    };
    for (std::size_t i = 0; i < size && result.passes > 1; ++i) {
        // Nearly every cell agrees: it is looked at in place, and only a
        // cell that does not gets the list of its values.
        int pass = 1;
        while (pass < result.passes && pass_byte(pass, i) == dest[i]) {
            ++pass;
        }
        if (pass == result.passes) {
            continue;
        }
        std::vector<std::uint8_t> cell;
        for (pass = 0; pass < result.passes; ++pass) {
            cell.push_back(pass_byte(pass, i));
        }
        const auto a = static_cast<std::int32_t>(start + static_cast<std::int32_t>(i));
        // A chip that is not seated makes nearly every cell flicker, and
        // its reads again take as long as a pass: the display shows the
        // cell reached, and keeps Cancel answering.
        report_if_due(progress, a, read_report_step);
        bool settled = false;
        for (int t = 0; t < read_again_tries && !settled; ++t) {
            if (progress.cancelled()) {
                result.outcome = ReadOutcome::cancelled;
                result.address = a;
                return result;
            }
            programmer.set_address(a);
            cell.push_back(programmer.read_byte());
            if (programmer.port_failed()) {
                result.outcome = ReadOutcome::port_error;
                result.address = a;
                result.port_error = programmer.port_error();
                return result;
            }
            settled = cell.back() == cell[cell.size() - 2];
        }
        if (settled) {
            dest[i] = cell.back();
            ++result.read_again;
        } else {
            dest[i] = most_frequent(cell);
            result.unstable.push_back({a, cell, dest[i]});
        }
    }
    result.address = start + count;
    if (!result.unstable.empty()) {
        result.outcome = ReadOutcome::unstable;
    }
    return result;
}

namespace {

// The read before a write's first pulse keeps the user's Cancel (and a
// signal) but shows no addresses: the progress display belongs to the
// programming that follows.
class CancelOnly final : public ProgressSink {
public:
    explicit CancelOnly(ProgressSink& inner) : inner_(inner) {}
    void report(std::int32_t) override {}
    bool cancelled() override { return inner_.cancelled(); }

private:
    ProgressSink& inner_;
};

// One read of every byte of the range against `source`: the bytes that
// `mismatch(chip, wanted)` picks out are counted and the first of them kept.
// The compare and the check before a write are this same scan.
struct Scan {
    Walk walk;
    // Every mismatch, in address order; `wanted` is the image's byte.
    std::vector<ByteDifference> mismatches;
};

template <typename Mismatch>
Scan scan_range(Programmer& programmer, std::int32_t chip_start, std::int32_t count,
                const std::uint8_t* source, ProgressSink& progress, Mismatch mismatch) {
    Scan scan;
    scan.walk = for_each_address(
        programmer, chip_start, count, read_report_step, progress, [&](std::int32_t i) {
            const std::uint8_t chip = programmer.read_byte();
            if (mismatch(chip, source[i])) {
                scan.mismatches.push_back({chip_start + i, chip, source[i]});
            }
            return true;
        });
    return scan;
}

// False (with `result` filled in) when the write must not start: a byte
// would need a bit back from 0 to 1, which only erasing gives.
bool chip_can_take(Programmer& programmer, std::int32_t chip_start, std::int32_t count,
                   const std::uint8_t* source, ProgressSink& progress, WriteResult& result) {
    CancelOnly quiet(progress);
    const Scan scan = scan_range(
        programmer, chip_start, count, source, quiet,
        [](std::uint8_t chip, std::uint8_t wanted) { return (chip & wanted) != wanted; });
    result.in_the_way = static_cast<std::int32_t>(scan.mismatches.size());
    if (!scan.mismatches.empty()) {
        result.address = scan.mismatches.front().address;
        result.read = scan.mismatches.front().chip;
        result.wanted = scan.mismatches.front().image;
    }
    switch (scan.walk.stop) {
    case Stop::none:
    case Stop::step:
        if (result.in_the_way == 0) {
            return true;
        }
        result.outcome = WriteOutcome::not_blank;
        break;
    case Stop::cancelled:
        result.outcome = WriteOutcome::cancelled;
        result.address = scan.walk.address;
        break;
    case Stop::port_error:
        result.outcome = WriteOutcome::port_error;
        result.address = scan.walk.address;
        result.port_error = scan.walk.port_error;
        break;
    }
    result.before_first_pulse = result.outcome != WriteOutcome::not_blank;
    return false;
}

} // namespace

WriteResult write_chip(Programmer& programmer, std::int32_t chip_start, std::int32_t count,
                       const std::uint8_t* source, ProgressSink& progress) {
    using End = Programmer::ByteProgramming::End;
    WriteResult result;
    result.start = chip_start;
    if (!chip_can_take(programmer, chip_start, count, source, progress, result)) {
        return result;
    }
    Programmer::ByteProgramming byte;
    // program_byte verifies by reading back and also fails when the board
    // never ended a pulse; the bytes before the failing one stay programmed.
    const Walk walk = for_each_address(programmer, chip_start, count, write_report_step, progress,
                                       [&](std::int32_t i) {
                                           result.wanted = source[i];
                                           byte = programmer.program_byte_checked(source[i]);
                                           return byte.end == End::verified;
                                       });
    result.address = walk.address;
    result.pulses = byte.pulses;
    result.read = byte.read;
    result.last_programmed = walk.address - 1;
    switch (walk.stop) {
    case Stop::none:
        result.outcome = WriteOutcome::success;
        break;
    case Stop::step:
        switch (byte.end) {
        case End::wrong_value:
            result.outcome = WriteOutcome::write_error;
            result.acknowledge_stuck_high = byte.acknowledge_stuck_high;
            break;
        case End::no_acknowledge:
            result.outcome = WriteOutcome::pulse_timeout;
            break;
        case End::interrupted:
        case End::verified:
            result.outcome = WriteOutcome::cancelled;
            result.interrupted = true;
            break;
        }
        break;
    case Stop::cancelled:
        result.outcome = WriteOutcome::cancelled;
        break;
    case Stop::port_error:
        result.outcome = WriteOutcome::port_error;
        result.port_error = walk.port_error;
        break;
    }
    if (result.last_programmed < chip_start) {
        result.last_programmed = -1;
    }
    return result;
}

CompareResult compare_chip(Programmer& programmer, std::int32_t chip_start, std::int32_t count,
                           const std::uint8_t* source, ProgressSink& progress) {
    CompareResult result;
    Scan scan = scan_range(programmer, chip_start, count, source, progress,
                           [](std::uint8_t chip, std::uint8_t wanted) { return chip != wanted; });
    const Walk& walk = scan.walk;
    result.differences = static_cast<std::int32_t>(scan.mismatches.size());
    if (!scan.mismatches.empty()) {
        result.first_difference = scan.mismatches.front().address;
        result.chip_byte = scan.mismatches.front().chip;
        result.image_byte = scan.mismatches.front().image;
    }
    result.listed = std::move(scan.mismatches);
    switch (walk.stop) {
    case Stop::none:
    case Stop::step:
        result.outcome =
            result.differences == 0 ? CompareOutcome::equal : CompareOutcome::not_equal;
        result.address = result.differences == 0 ? walk.address : result.first_difference;
        break;
    case Stop::cancelled:
        result.outcome = CompareOutcome::cancelled;
        result.address = walk.address;
        break;
    case Stop::port_error:
        result.outcome = CompareOutcome::port_error;
        result.address = walk.address;
        result.port_error = walk.port_error;
        break;
    }
    return result;
}

} // namespace tarvello
