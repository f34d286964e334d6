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
        {Kind::not_blank, Verdict::negative},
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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(step_result(outcome(c.loop, c.kind)).message, c.message);
    }
}

// What a write's outcome tells of the chip: which bytes hold the file,
// which one may hold part of its value, and what is in the way.
TEST(StepResult, AWriteSaysWhatTheChipHoldsNow) {
    ChipOutcome lost = outcome(ChipLoop::write, Kind::board_lost);
    lost.address = 0x5A;
    lost.last_programmed = 0x59;
    ChipOutcome lost_after = lost;
    lost_after.address = 0x100;
    lost_after.last_programmed = 0xFF;
    lost_after.loop_completed = true;
    ChipOutcome timeout = outcome(ChipLoop::write, Kind::pulse_timeout);
    timeout.address = 0x10;
    timeout.last_programmed = 0x0F;
    ChipOutcome stuck = outcome(ChipLoop::write, Kind::did_not_program);
    stuck.acknowledge_stuck_high = true;
    ChipOutcome in_the_way = outcome(ChipLoop::write, Kind::not_blank);
    in_the_way.read = 0xC3;
    in_the_way.wanted = 0x78;
    in_the_way.in_the_way = 3;
    ChipOutcome first_reads_ff = outcome(ChipLoop::write, Kind::did_not_program);
    first_reads_ff.wanted = 0x78;
    first_reads_ff.read = 0xFF;
    first_reads_ff.pulses = 50;
    first_reads_ff.chip = ChipType::eprom_27128;
    ChipOutcome checking = outcome(ChipLoop::write, Kind::stopped);
    checking.address = 0x1B42;
    checking.before_first_pulse = true;
    const struct {
        const ChipOutcome& o;
        Verdict verdict;
        const char* message;
    } cases[] = {
        {lost, Verdict::port_error,
         "the board stopped answering while writing: its result does not count (check the "
         "cable and its power); 0x0000-0x0059 hold the file; the board stopped answering at "
         "0x005A"},
        {lost_after, Verdict::port_error,
         "the board stopped answering while writing: its result does not count (check the "
         "cable and its power); 0x0000-0x00FF hold the file; the board stopped answering after "
         "the last byte"},
        {timeout, Verdict::port_error,
         "the board did not end the programming pulse at 0x0010; the byte at 0x0010 may be "
         "partly programmed; 0x0000-0x000F hold the file"},
        {stuck, Verdict::port_error,
         "byte at 0x0000 did not program: the board's pulse acknowledge never went low, so no "
         "pulse was given: check the board and its power; no byte was programmed"},
        {in_the_way, Verdict::negative,
         "the chip is not blank where the file goes: 0x0000 holds 0xC3, 0x78 is wanted; erase "
         "it first (3 bytes are in the way, the first at 0x0000); nothing was programmed"},
        {first_reads_ff, Verdict::negative,
         "byte at 0x0000 did not program (wanted 0x78, reads 0xFF after 50 pulses); no byte was "
         "programmed; is the chip a 27128? (-t)"},
        {checking, Verdict::stopped,
         "stopped at 0x1B42 (checking the chip before the first pulse); no byte was "
         "programmed"},
    };
    for (const auto& c : cases) {
        const StepResult result = step_result(c.o);
        EXPECT_EQ(result.verdict, c.verdict) << c.message;
        EXPECT_EQ(result.message, c.message);
    }
}

} // namespace
} // namespace tarvello
