/*
 * Runs the blank, read, write and verify steps on one chip and turns what each gives into a
 * verdict with one line of text. The constructor opens the backend, detects the board and resets
 * the programmer; after that, each step goes through run_on_board, which is handed the chip
 * operation as a lambda. The verdict overloads word the operation's own outcome, and judged then
 * decides whether the state of the board lets that outcome stand. Text from the backend gathers in
 * notes_ until take_notes collects it. finish resets the programmer and closes down the backend
 * once, from the caller or from the destructor.
 */
#include "cli/chip_session.h"

#include "cli/cli_text.h"
#include "operations/chip_messages.h"
#include "operations/chip_operations.h"
#include "operations/stop_signals.h"

#include <cstdio>
#include <utility>

namespace tarvello {

namespace {

StepResult negative(std::string message) {
    return {StepResult::Verdict::negative, std::move(message)};
}

StepResult stopped_at(std::int32_t address) {
    return {StepResult::Verdict::stopped, "stopped at " + cli_hex_address(address)};
}

StepResult port_failure(const char* doing, std::int32_t address, const std::string& reason) {
    return {StepResult::Verdict::port_error, std::string("port error while ") + doing + " at " +
                                                 cli_hex_address(address) + ": " + reason};
}

// The good outcome leaves the switch and returns a default StepResult. There is no default label,
// so an outcome added to the enum without a case here would also end in that return and count as
// good.
StepResult verdict(const EmptyTestResult& r) {
    switch (r.outcome) {
    case EmptyTestOutcome::empty:
        break;
    case EmptyTestOutcome::not_empty:
        return negative("not empty at " + cli_hex_address(r.address) + " (" +
                        cli_hex_byte(r.value) + ")");
    case EmptyTestOutcome::read_error:
        return negative("read error at " + cli_hex_address(r.address) +
                        ": the cell reads differently each time");
    case EmptyTestOutcome::cancelled:
        return stopped_at(r.address);
    case EmptyTestOutcome::port_error:
        return port_failure("reading", r.address, r.port_error);
    }
    return {};
}

StepResult verdict(const ReadResult& r) {
    switch (r.outcome) {
    case ReadOutcome::complete:
        break;
    case ReadOutcome::cancelled:
        return stopped_at(r.address);
    case ReadOutcome::port_error:
        return port_failure("reading", r.address, r.port_error);
    }
    return {};
}

// The range in the message depends on last_programmed: with start 16 and last_programmed 31 it
// names 16 to 31 in hex, while 15, being below start, means that nothing was programmed. The text
// begins with "; " so that it can follow any of the sentences below.
StepResult verdict(const WriteResult& r) {
    // What the chip holds of the file now, for every way the write ended early.
    const std::string holds = r.last_programmed >= r.start
                                  ? "; " + cli_hex_address(r.start) + "-" +
                                        cli_hex_address(r.last_programmed) + " hold the file"
                                  : "; no byte was programmed";
    StepResult result;
    switch (r.outcome) {
    case WriteOutcome::success:
        break;
    case WriteOutcome::write_error:
        // Tested before the pulse count, so a stuck acknowledge line is named as the cause
        // whatever number of pulses was given.
        if (r.acknowledge_stuck_high) {
            // Still a byte that did not program (exit 1, as scripts expect of
            // a failed write), but the words name the board, not the chip.
            result = negative("byte at " + cli_hex_address(r.address) +
                              " did not program: " + acknowledge_stuck_high_reason() + holds);
            break;
        }
        if (r.pulses == 0) {
            // A byte meant to stay erased is read, not pulsed: a pulse can
            // only clear bits, so nothing the board does would help.
            result =
                negative("byte at " + cli_hex_address(r.address) + " did not program (wanted " +
                         cli_hex_byte(r.wanted) + ", reads " + cli_hex_byte(r.read) +
                         "; no pulse can set a bit, the chip needs erasing)" + holds);
            break;
        }
        result =
            negative("byte at " + cli_hex_address(r.address) + " did not program (wanted " +
                     cli_hex_byte(r.wanted) + ", reads " + cli_hex_byte(r.read) + " after " +
                     std::to_string(r.pulses) + (r.pulses == 1 ? " pulse)" : " pulses)") + holds);
        break;
    case WriteOutcome::pulse_timeout:
        // The board not ending a pulse is the board's fault, not the chip's.
        result = {StepResult::Verdict::port_error,
                  "the board did not end the programming pulse at " + cli_hex_address(r.address) +
                      holds};
        break;
    case WriteOutcome::cancelled:
        result = stopped_at(r.address);
        // Goes in before the range text, so that "that byte" follows directly on the address where
        // the write stopped.
        if (r.interrupted) {
            result.message += " (its pulse was cut short: that byte may be partly programmed)";
        }
        result.message += holds;
        break;
    case WriteOutcome::port_error:
        // The port may have failed after the byte's pulses, in its
        // read-back: the chip may already hold some or all of its zero bits.
        result = port_failure("writing", r.address, r.port_error);
        // The usual "no byte was programmed" would claim too much here, since the failing byte
        // itself may have changed; hence the wording "before it". The parentheses are needed
        // because + binds tighter than ?:.
        result.message +=
            (r.last_programmed >= r.start ? holds : "; no byte before it was programmed") + "; " +
            cli_hex_address(r.address) + " may be partly programmed";
        break;
    }
    return result;
}

StepResult verdict(const CompareResult& r) {
    StepResult result;
    switch (r.outcome) {
    case CompareOutcome::equal:
        break;
    case CompareOutcome::not_equal:
        result = negative("differs at " + cli_hex_address(r.first_difference) + ": chip " +
                          cli_hex_byte(r.chip_byte) + ", file " + cli_hex_byte(r.image_byte));
        // The message gives the details of the first difference only; the total is added from two
        // upwards, as for one byte it would say nothing new.
        if (r.differences > 1) {
            result.message += " (" + std::to_string(r.differences) + " bytes differ)";
        }
        break;
    case CompareOutcome::cancelled:
        result = stopped_at(r.address);
        break;
    case CompareOutcome::port_error:
        result = port_failure("comparing", r.address, r.port_error);
        break;
    }
    return result;
}

} // namespace

ChipSession::ChipSession(const BackendOptions& options, ChipType chip)
    : opened_(open_backend(options)) {
    // Without a port programmer_ stays null, and the reason is left in detection_.problem. The
    // chip steps dereference programmer_ unchecked, so the caller must not run them on such a
    // session; finish and the destructor cope with it.
    if (!opened_.port) {
        detection_.problem = opened_.error;
        return;
    }
    programmer_ = std::make_unique<Programmer>(*opened_.port, opened_.protocol);
    // A signal ends a programming pulse under way at once (the program is
    // about to end); the loops then stop before the next byte.
    programmer_->interrupt = &stop_signals_flag();
    detection_ = detect_board(*programmer_, opened_);
    // blank takes the length of its range from this type.
    programmer_->chip_type = chip;
    programmer_->reset_programmer();
}

// The text finish returns is lost here, so a caller who wants to show it has to call finish first;
// the call here then does nothing.
ChipSession::~ChipSession() {
    finish();
}

std::string ChipSession::description() const {
    std::string mode;
    switch (detection_.detected) {
    case BoardMode::unidirectional:
        mode = "Unidirectional mode";
        break;
    case BoardMode::bidirectional:
        mode = "Bidirectional mode";
        break;
    case BoardMode::wrong_hardware:
        mode = "WRONG HARDWARE!";
        break;
    case BoardMode::none:
        mode = "NO HARDWARE!";
        break;
    }
    return opened_.description.empty() ? mode : mode + ": " + opened_.description;
}

// Weighs the run in a fixed order: a board that failed the check beforehand overrides everything,
// then one that fell silent during the step, then a port failure around it. Only when none of
// these applies does the operation's own result go through.
StepResult ChipSession::judged(const BoardRun& run, StepResult result, const char* doing) {
    switch (run.before) {
    case BoardCheck::answers:
        break;
    case BoardCheck::no_answer:
        return {StepResult::Verdict::port_error,
                "no board: the board does not answer: check the cable and its power"};
    case BoardCheck::read_back_broken:
        // Before a write: the verify would pass bytes that never took.
        return {StepResult::Verdict::port_error,
                "board not usable: the port's data lines read back what the port drives, so no "
                "written byte could be verified; nothing was written (set the port to PS/2, EPP "
                "or ECP mode in the BIOS setup)"};
    }
    // Reached only if the board answered beforehand. The notes are kept even when the result is
    // replaced further down, and those of several steps are joined by line breaks.
    if (opened_.after_operation) {
        const std::string said = opened_.after_operation();
        if (!said.empty()) {
            notes_ += (notes_.empty() ? "" : "\n") + said;
        }
    }
    // A stopped step keeps its verdict even if the board no longer answers, because it makes no
    // claim about the chip that silence could spoil.
    if (!run.answered_after && result.verdict != StepResult::Verdict::stopped) {
        return {StepResult::Verdict::port_error,
                std::string("the board stopped answering while ") + doing +
                    ": its result does not count (check the cable and its power)"};
    }
    // A port call that failed in the reset itself still makes the result
    // one the board did not give.
    if (result.ok() && !run.port_failure.empty()) {
        // Only a good result is replaced; a negative, stopped or port error result already has its
        // own message, which says more about where the step ended.
        return {StepResult::Verdict::port_error,
                std::string("port error while ") + doing + ": " + run.port_failure};
    }
    return result;
}

// Hands over the notes and empties the store, so that no note is shown twice.
std::string ChipSession::take_notes() {
    return std::exchange(notes_, {});
}

// The result is set only inside the lambda. Were the lambda not run, it would still look like a
// success, so it must pass through judged, which looks at run.before first.
StepResult ChipSession::blank(TerminalProgress& progress) {
    StepResult result;
    const BoardRun run = run_on_board(*programmer_, false, [&] {
        progress.begin("blank", 0, chip_size(programmer_->chip_type));
        result = verdict(empty_test(*programmer_, progress));
        progress.end();
    });
    return judged(run, std::move(result), "reading");
}

StepResult ChipSession::read(std::int32_t start, std::int32_t count, std::uint8_t* dest,
                             TerminalProgress& progress) {
    StepResult result;
    const BoardRun run = run_on_board(*programmer_, false, [&] {
        progress.begin("read", start, count);
        result = verdict(read_chip(*programmer_, start, count, dest, progress));
        progress.end();
    });
    return judged(run, std::move(result), "reading");
}

StepResult ChipSession::write(std::int32_t start, std::int32_t count, const std::uint8_t* source,
                              TerminalProgress& progress) {
    StepResult result;
    // The write is the one step that passes true here; the other three only read the chip and pass
    // false.
    const BoardRun run = run_on_board(*programmer_, true, [&] {
        progress.begin("write", start, count);
        result = verdict(write_chip(*programmer_, start, count, source, progress));
        progress.end();
    });
    return judged(run, std::move(result), "writing");
}

StepResult ChipSession::verify(std::int32_t start, std::int32_t count, const std::uint8_t* source,
                               TerminalProgress& progress) {
    StepResult result;
    const BoardRun run = run_on_board(*programmer_, false, [&] {
        progress.begin("verify", start, count);
        result = verdict(compare_chip(*programmer_, start, count, source, progress));
        progress.end();
    });
    return judged(run, std::move(result), "comparing");
}

// The first call does the work and returns the backend's closing text; later calls return an empty
// string. The flag is set before the work starts, so a repeated call cannot reset the board or
// close the backend again.
std::string ChipSession::finish() {
    if (finished_) {
        return {};
    }
    finished_ = true;
    if (programmer_) {
        programmer_->reset_programmer();
    }
    // The backend may have set no finish function, and calling an empty std::function would throw.
    return opened_.finish ? opened_.finish() : std::string();
}

} // namespace tarvello
