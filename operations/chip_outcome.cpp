/*
 * Turns what a chip loop found and how the board behaved around it into one ChipOutcome. Each
 * judge overload maps its loop's own outcome to a shared kind, lets loop_outcome fill the common
 * fields and copies the fields special to that loop. It then passes the whole to judged, which can
 * replace the kind with a verdict about the board. No state is kept between calls.
 */
#include "operations/chip_outcome.h"

namespace tarvello {

namespace {

using Kind = ChipOutcomeKind;

ChipOutcome loop_outcome(ChipLoop loop, Kind kind, std::int32_t address,
                         const std::string& port_failure) {
    ChipOutcome outcome;
    outcome.loop = loop;
    outcome.kind = kind;
    outcome.address = address;
    outcome.port_failure = port_failure;
    // Must be taken from the loop's own kind, before judged replaces it: a read that went through
    // and then met a port failure in the reset ends as port_error_outside with loop_completed
    // still true.
    outcome.loop_completed = kind == Kind::done || kind == Kind::unstable_read;
    return outcome;
}

// The board around the loop, over what the loop found.
ChipOutcome judged(const BoardRun& run, ChipOutcome outcome) {
    outcome.counts = run.counts();
    outcome.board_answered = run.board_answered();
    // The first match wins: an outside port failure on a board that also fell silent gives
    // port_error_outside, not board_lost. The loop's own port_error skips this branch and keeps
    // its text, but the two checks below can still change its kind.
    if (!run.port_failure.empty() && outcome.kind != Kind::port_error) {
        outcome.kind = Kind::port_error_outside;
        outcome.port_failure = run.port_failure;
    } else if (!run.ran()) {
        // Only the kind is replaced; loop_completed stays as the unused result set it, so it means
        // nothing without counts.
        outcome.kind =
            run.before == BoardCheck::read_back_broken ? Kind::read_back_broken : Kind::no_board;
    } else if (!run.answered_after) {
        outcome.kind = Kind::board_lost;
    }
    return outcome;
}

} // namespace

const char* chip_loop_word(ChipLoop loop) {
    switch (loop) {
    case ChipLoop::empty_test:
    case ChipLoop::read:
        return "reading";
    case ChipLoop::write:
        return "writing";
    case ChipLoop::compare:
        return "comparing";
    }
    return "";
}

ChipOutcome judge(const BoardRun& run, const EmptyTestResult& result) {
    Kind kind = Kind::done;
    // Success leaves kind at done, and so would an enumerator without a case: a new outcome needs
    // one here.
    switch (result.outcome) {
    case EmptyTestOutcome::empty:
        break;
    case EmptyTestOutcome::not_empty:
        kind = Kind::not_empty;
        break;
    case EmptyTestOutcome::read_error:
        kind = Kind::unstable_cell;
        break;
    case EmptyTestOutcome::cancelled:
        kind = Kind::stopped;
        break;
    case EmptyTestOutcome::port_error:
        kind = Kind::port_error;
        break;
    }
    ChipOutcome outcome =
        loop_outcome(ChipLoop::empty_test, kind, result.address, result.port_error);
    outcome.value = result.value;
    return judged(run, outcome);
}

ChipOutcome judge(const BoardRun& run, const ReadResult& result) {
    Kind kind = Kind::done;
    switch (result.outcome) {
    case ReadOutcome::complete:
        break;
    case ReadOutcome::unstable:
        // Makes ok() false, yet loop_completed stays true, so the bytes read can still be used.
        kind = Kind::unstable_read;
        break;
    case ReadOutcome::cancelled:
        kind = Kind::stopped;
        break;
    case ReadOutcome::port_error:
        kind = Kind::port_error;
        break;
    }
    ChipOutcome outcome = loop_outcome(ChipLoop::read, kind, result.address, result.port_error);
    outcome.count = result.count;
    outcome.passes = result.passes;
    outcome.read_again = result.read_again;
    outcome.unstable = result.unstable;
    return judged(run, outcome);
}

ChipOutcome judge(const BoardRun& run, const WriteResult& result) {
    Kind kind = Kind::done;
    switch (result.outcome) {
    case WriteOutcome::success:
        break;
    case WriteOutcome::write_error:
        kind = Kind::did_not_program;
        break;
    case WriteOutcome::pulse_timeout:
        kind = Kind::pulse_timeout;
        break;
    case WriteOutcome::cancelled:
        kind = Kind::stopped;
        break;
    case WriteOutcome::port_error:
        kind = Kind::port_error;
        break;
    case WriteOutcome::not_blank:
        kind = Kind::not_blank;
        break;
    }
    ChipOutcome outcome = loop_outcome(ChipLoop::write, kind, result.address, result.port_error);
    outcome.wanted = result.wanted;
    outcome.read = result.read;
    outcome.pulses = result.pulses;
    outcome.acknowledge_stuck_high = result.acknowledge_stuck_high;
    outcome.interrupted = result.interrupted;
    // maybe_wrong_type() compares this with address: with start 0x100, an unacknowledged byte
    // still reading 0xFF after 25 pulses hints at a wrong type at 0x100, but not at 0x101.
    outcome.start = result.start;
    outcome.last_programmed = result.last_programmed;
    outcome.in_the_way = result.in_the_way;
    outcome.before_first_pulse = result.before_first_pulse;
    return judged(run, outcome);
}

ChipOutcome judge(const BoardRun& run, const CompareResult& result) {
    Kind kind = Kind::done;
    switch (result.outcome) {
    case CompareOutcome::equal:
        break;
    case CompareOutcome::not_equal:
        kind = Kind::differs;
        break;
    case CompareOutcome::cancelled:
        kind = Kind::stopped;
        break;
    case CompareOutcome::port_error:
        kind = Kind::port_error;
        break;
    }
    ChipOutcome outcome = loop_outcome(ChipLoop::compare, kind, result.address, result.port_error);
    // Copied whatever the kind, so a stopped compare still reports the differences it had met.
    outcome.differences = result.differences;
    outcome.first_difference = result.first_difference;
    outcome.chip_byte = result.chip_byte;
    outcome.image_byte = result.image_byte;
    outcome.differences_listed = result.listed;
    return judged(run, outcome);
}

} // namespace tarvello
