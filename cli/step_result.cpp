#include "cli/step_result.h"

#include "cli/cli_text.h"
#include "operations/chip_messages.h"

namespace tarvello {

namespace {

// What the chip holds of the file now, for every way a write ended early.
std::string holds(const ChipOutcome& o) {
    return o.last_programmed >= o.start ? "; " + cli_hex_address(o.start) + "-" +
                                              cli_hex_address(o.last_programmed) + " hold the file"
                                        : "; no byte was programmed";
}

// What the chip holds before a byte that may hold part of its value.
std::string before_it(const ChipOutcome& o) {
    return o.last_programmed >= o.start ? holds(o) : "; no byte before it was programmed";
}

constexpr const char* checking_words = "(checking the chip before the first pulse)";

} // namespace

StepResult step_result(const ChipOutcome& o, std::size_t most) {
    using Kind = ChipOutcomeKind;
    using Verdict = StepResult::Verdict;
    const std::string at = cli_hex_address(o.address);
    const std::string doing = chip_loop_word(o.loop);
    switch (o.kind) {
    case Kind::done:
        return {};
    case Kind::not_empty:
        return {Verdict::negative, "not empty at " + at + " (" + cli_hex_byte(o.value) + ")"};
    case Kind::unstable_cell:
        return {Verdict::negative,
                "read error at " + at + ": the cell reads differently each time"};
    case Kind::did_not_program:
        if (o.acknowledge_stuck_high) {
            // No pulse was given: the board is at fault, not the chip.
            return {Verdict::port_error, "byte at " + at + " did not program: " +
                                             acknowledge_stuck_high_reason() + holds(o)};
        }
        return {Verdict::negative,
                "byte at " + at + " did not program (wanted " + cli_hex_byte(o.wanted) +
                    ", reads " + cli_hex_byte(o.read) +
                    (o.no_pulse_can_help() ? "; no pulse can set a bit, the chip needs erasing)"
                                           : " after " + std::to_string(o.pulses) +
                                                 (o.pulses == 1 ? " pulse)" : " pulses)")) +
                    holds(o) +
                    (o.maybe_wrong_type()
                         ? "; is the chip a " + std::string(chip_name(o.chip)) + "? (-t)"
                         : "")};
    case Kind::not_blank:
        return {Verdict::negative, "the chip is not blank where the file goes: " + at + " holds " +
                                       cli_hex_byte(o.read) + ", " + cli_hex_byte(o.wanted) +
                                       " is wanted; erase it first (" +
                                       bytes_in_the_way(o.in_the_way) + ", the first at " + at +
                                       "); nothing was programmed"};
    case Kind::pulse_timeout:
        // The board not ending a pulse is the board's fault, not the chip's.
        // The programming voltage was on for the whole time-out: the byte
        // may hold some of its zero bits.
        return {Verdict::port_error, "the board did not end the programming pulse at " + at +
                                         "; the byte at " + at + " may be partly programmed" +
                                         before_it(o)};
    case Kind::differs: {
        StepResult result{Verdict::negative, "differs at " + cli_hex_address(o.first_difference) +
                                                 ": chip " + cli_hex_byte(o.chip_byte) + ", file " +
                                                 cli_hex_byte(o.image_byte)};
        if (o.differences > 1) {
            result.message += " (" + std::to_string(o.differences) + " bytes differ)";
        }
        // The ones after the first, up to `most` in all.
        const auto& listed = o.differences_listed;
        if (listed.size() > 1 && most > 1) {
            result.message += "\n" + listed_lines(listed.size() - 1, most - 1, [&](std::size_t i) {
                                  const ByteDifference& d = listed[i + 1];
                                  return "  " + cli_hex_address(d.address) + ": chip " +
                                         cli_hex_byte(d.chip) + ", file " + cli_hex_byte(d.image);
                              });
        }
        return result;
    }
    case Kind::unstable_read:
        return {Verdict::negative, read_verdict(o, most)};
    case Kind::stopped: {
        StepResult result{Verdict::stopped, "stopped at " + at};
        if (o.before_first_pulse) {
            result.message += " " + std::string(checking_words);
        }
        if (o.loop == ChipLoop::write) {
            if (o.interrupted) {
                result.message += " (its pulse was cut short: that byte may be partly programmed)";
            }
            result.message += holds(o);
        }
        return result;
    }
    case Kind::port_error: {
        StepResult result{Verdict::port_error,
                          "port error while " + doing + " at " + at +
                              (o.before_first_pulse ? " " + std::string(checking_words) : "") +
                              ": " + o.port_failure};
        if (o.loop == ChipLoop::write) {
            // The port may have failed after the byte's pulses, in its
            // read-back: the chip may already hold some or all of its zero bits.
            result.message += o.before_first_pulse ? "; no byte was programmed"
                                                   : (o.last_programmed >= o.start
                                                          ? holds(o)
                                                          : "; no byte before it was programmed") +
                                                         "; " + at + " may be partly programmed";
        }
        return result;
    }
    case Kind::port_error_outside:
        // A port call that failed in the check or the reset makes the
        // result one the board did not give.
        return {Verdict::port_error, "port error while " + doing + ": " + o.port_failure};
    case Kind::no_board:
        return {Verdict::port_error,
                "no board: the board does not answer: check the cable and its power"};
    case Kind::read_back_broken:
        // Before a write: the verify would pass bytes that never took.
        return {Verdict::port_error,
                "board not usable: the port's data lines read back what the port drives, so no "
                "written byte could be verified; nothing was written (set the port to PS/2, EPP "
                "or ECP mode in the BIOS setup)"};
    case Kind::board_lost: {
        StepResult result{Verdict::port_error, "the board stopped answering while " + doing +
                                                   ": its result does not count (check the "
                                                   "cable and its power)"};
        if (o.loop == ChipLoop::write) {
            // The bytes before the one the loop stopped at were programmed
            // and verified while the board still answered its reads.
            result.message += holds(o) + "; " + where_board_stopped(o, [](std::int32_t a) {
                                  return cli_hex_address(a);
                              });
        }
        return result;
    }
    }
    return {};
}

} // namespace tarvello
