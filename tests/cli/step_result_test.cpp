// The terminal's verdict on each outcome kind, which decides the exit
// status a script sees: 1 for a chip that said no, 3 for a board or port
// that gave no result, 128 + the signal for a stop. The words of the loop
// verdicts are pinned by the shell tests against the simulated board; the
// board's verdicts that a simulated run hardly reaches are pinned here.
#include "cli/step_result.h"

#include <gtest/gtest.h>

namespace tarvello {
namespace {

using Kind = ChipOutcomeKind;
using Verdict = StepResult::Verdict;

ChipOutcome outcome(ChipLoop loop, Kind kind) {
    ChipOutcome o;
    o.loop = loop;
    o.kind = kind;
    o.port_failure = "ioctl PPWCONTROL: Input/output error";
    return o;
}

TEST(StepResult, EachKindEndsTheRunAsAScriptExpects) {
    const struct {
        Kind kind;
        Verdict verdict;
    } cases[] = {
        {Kind::done, Verdict::ok},
        {Kind::not_empty, Verdict::negative},
        {Kind::unstable_cell, Verdict::negative},
        {Kind::did_not_program, Verdict::negative},
        {Kind::differs, Verdict::negative},
        // The board's fault, not the chip's.
        {Kind::pulse_timeout, Verdict::port_error},
        {Kind::stopped, Verdict::stopped},
        {Kind::port_error, Verdict::port_error},
        {Kind::port_error_outside, Verdict::port_error},
        {Kind::no_board, Verdict::port_error},
        {Kind::read_back_broken, Verdict::port_error},
        {Kind::board_lost, Verdict::port_error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(step_result(outcome(ChipLoop::write, c.kind)).verdict, c.verdict);
    }
}

TEST(StepResult, TheBoardsVerdictsNameWhatItWasDoing) {
    const struct {
        ChipLoop loop;
        Kind kind;
        const char* message;
    } cases[] = {
        {ChipLoop::compare, Kind::port_error_outside,
         "port error while comparing: ioctl PPWCONTROL: Input/output error"},
        {ChipLoop::empty_test, Kind::no_board,
         "no board: the board does not answer: check the cable and its power"},
        {ChipLoop::write, Kind::read_back_broken,
         "board not usable: the port's data lines read back what the port drives, so no "
         "written byte could be verified; nothing was written (set the port to PS/2, EPP or ECP "
         "mode in the BIOS setup)"},
        {ChipLoop::write, Kind::board_lost,
         "the board stopped answering while writing: its result does not count (check the "
         "cable and its power)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(step_result(outcome(c.loop, c.kind)).message, c.message);
    }
}

} // namespace
} // namespace tarvello
