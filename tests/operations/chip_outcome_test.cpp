// The one judgement of a chip command: what the board said around the loop
// (run_on_board's BoardRun) and what the loop found, into the outcome both
// front ends word their own way.
#include "operations/chip_outcome.h"

#include "operations/chip_messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tarvello {
namespace {

using Kind = ChipOutcomeKind;

// Stands for a port failure met outside the loop. Its text differs from the "in the loop" that the
// result helpers fill in, so a row's expected port_failure shows which of the two sources judge()
// took.
const char* const failure = "ioctl PPWCONTROL: Input/output error";

// Builds the BoardRun by hand, so no port or Programmer is needed to reach a combination. The
// defaults describe a quiet run: the board still answers afterwards and the port reported nothing,
// so a row spells out just what went wrong.
BoardRun board(BoardCheck before, bool answered_after = true,
               const std::string& port_failure = {}) {
    BoardRun run;
    run.before = before;
    run.answered_after = answered_after;
    run.port_failure = port_failure;
    return run;
}

// The quiet run shared by the rows where the loop's own verdict should decide. It lives at
// namespace scope, so the captureless lambdas in the tables can name it.
const BoardRun answers = board(BoardCheck::answers);

// The helpers each return their own result type because judge() takes all four, and the type
// passed in tells it which loop ran. Facts not given here keep their defaults.
EmptyTestResult empty_result(EmptyTestOutcome outcome, std::int32_t address = 0) {
    EmptyTestResult r;
    r.outcome = outcome;
    r.address = address;
    return r;
}

ReadResult read_result(ReadOutcome outcome, std::int32_t address = 0) {
    ReadResult r;
    r.outcome = outcome;
    r.address = address;
    // The text is filled in for a port error alone, so every other outcome expects an empty
    // port_failure unless the board's run brings one.
    if (outcome == ReadOutcome::port_error) {
        r.port_error = "in the loop";
    }
    return r;
}

// start, last_programmed, pulses and the two bytes stay at their defaults. A test whose message or
// check depends on them has to set them on the returned copy.
WriteResult write_result(WriteOutcome outcome, std::int32_t address = 0) {
    WriteResult r;
    r.outcome = outcome;
    r.address = address;
    if (outcome == WriteOutcome::port_error) {
        r.port_error = "in the loop";
    }
    return r;
}

// Unlike the read and write helpers, this one adds no port error text, so a caller that asks for
// CompareOutcome::port_error must set port_error itself.
CompareResult compare_result(CompareOutcome outcome, std::int32_t address = 0) {
    CompareResult r;
    r.outcome = outcome;
    r.address = address;
    return r;
}

// Every kind, from the loop's own verdict and from the board around it.
// The board's precedence: a port failure outside the loop (unless the loop
// met one itself, which names the byte), then the check before the loop,
// then the board lost after it, then the loop.
TEST(ChipOutcome, EachKindFromTheBoardAndTheLoop) {
    const struct {
        const char* what;
        // Held as a function so that judge() runs inside the checking loop, under the row's trace,
        // and not while the table is being built.
        std::function<ChipOutcome()> judged;
        Kind kind;
        std::int32_t address;
        std::string port_failure;
        // Follows the loop's success and the board's presence, not the kind: a full read whose
        // reset then failed is port_error_outside and still true. It is false when the check
        // failed, even though the default result handed in there reads as a success, because no
        // loop ran.
        bool completed_on_board;
        // False when the check got no answer or the board was gone afterwards. A board that fails
        // the read-back did answer, so that row expects true here although its write never
        // started.
        bool board_answered;
    } cases[] = {
        {"an empty chip", [] { return judge(answers, EmptyTestResult{}); }, Kind::done, 0, "", true,
         true},
        {"a programmed byte",
         [] { return judge(answers, empty_result(EmptyTestOutcome::not_empty, 0x1FFF)); },
         Kind::not_empty, 0x1FFF, "", false, true},
        {"a cell that reads differently",
         [] { return judge(answers, empty_result(EmptyTestOutcome::read_error, 0x3039)); },
         Kind::unstable_cell, 0x3039, "", false, true},
        {"a read in full", [] { return judge(answers, read_result(ReadOutcome::complete, 0x200)); },
         Kind::done, 0x200, "", true, true},
        // A read with unstable cells went through: its bytes are kept.
        {"a read with unstable cells",
         [] { return judge(answers, read_result(ReadOutcome::unstable, 0x200)); },
         Kind::unstable_read, 0x200, "", true, true},
        {"the board lost after a read with unstable cells: nothing to keep",
         [] {
             // The same read result as the row above, with only answered_after changed. That alone
             // turns kept bytes into board_lost, while the address 0x200 is still carried over
             // from the loop.
             return judge(board(BoardCheck::answers, false),
                          read_result(ReadOutcome::unstable, 0x200));
         },
         Kind::board_lost, 0x200, "", false, false},
        {"a byte that did not take",
         [] { return judge(answers, write_result(WriteOutcome::write_error, 0x01A3)); },
         Kind::did_not_program, 0x01A3, "", false, true},
        {"a pulse the board did not end",
         [] { return judge(answers, write_result(WriteOutcome::pulse_timeout, 0x01A3)); },
         Kind::pulse_timeout, 0x01A3, "", false, true},
        {"a difference",
         [] { return judge(answers, compare_result(CompareOutcome::not_equal, 0x01A3)); },
         Kind::differs, 0x01A3, "", false, true},
        {"cancelled between bytes",
         [] { return judge(answers, compare_result(CompareOutcome::cancelled, 0xC8)); },
         Kind::stopped, 0xC8, "", false, true},
        {"a port failure in the loop",
         [] { return judge(answers, read_result(ReadOutcome::port_error, 0x10)); },
         Kind::port_error, 0x10, "in the loop", false, true},
        {"the loop's own port failure names the byte, whatever the reset said",
         [] {
             // Both sources report a failure here. The loop's text has to win because address 0x10
             // belongs to it; pairing that address with the reset's text would blame the wrong
             // access.
             return judge(board(BoardCheck::answers, true, failure),
                          write_result(WriteOutcome::port_error, 0x10));
         },
         Kind::port_error, 0x10, "in the loop", false, true},
        {"a port failure in the reset after a good write: not confirmed by an idle board",
         [] { return judge(board(BoardCheck::answers, true, failure), WriteResult{}); },
         Kind::port_error_outside, 0, failure, true, true},
        {"a port failure in the reset after a full read: its bytes still stand",
         [] {
             // The kind reports the port, but completed_on_board stays true, and that is what lets
             // a caller keep the 0x200 bytes already read.
             return judge(board(BoardCheck::answers, true, failure),
                          read_result(ReadOutcome::complete, 0x200));
         },
         Kind::port_error_outside, 0x200, failure, true, true},
        {"a port failure in the reset outranks a negative verdict",
         [] {
             // The counterpart of the full read above: the kind is the same, but the loop ended on
             // a programmed byte, so completed_on_board is false. Address 5 survives although the
             // verdict it came with is outranked.
             return judge(board(BoardCheck::answers, true, failure),
                          empty_result(EmptyTestOutcome::not_empty, 5));
         },
         Kind::port_error_outside, 5, failure, false, true},
        {"a port failure in the check: the port, not the cable",
         [] { return judge(board(BoardCheck::no_answer, true, failure), WriteResult{}); },
         Kind::port_error_outside, 0, failure, false, false},
        {"no board before the loop, which did not run",
         [] { return judge(board(BoardCheck::no_answer), EmptyTestResult{}); }, Kind::no_board, 0,
         "", false, false},
        {"a port that reads back what it drives, before a write",
         [] { return judge(board(BoardCheck::read_back_broken), WriteResult{}); },
         Kind::read_back_broken, 0, "", false, true},
        {"the board lost after a read that looked complete",
         [] {
             // The loop saw nothing wrong over all 0x2000 bytes, since reads from an absent board
             // need not fail. Only the check afterwards shows that they cannot be relied on.
             return judge(board(BoardCheck::answers, false),
                          read_result(ReadOutcome::complete, 0x2000));
         },
         Kind::board_lost, 0x2000, "", false, false},
        {"the board lost outranks a stop",
         [] {
             // A user's Cancel at 0x28 would otherwise give stopped. The lost board must come
             // first, or the message would present the bytes written so far as good.
             return judge(board(BoardCheck::answers, false),
                          write_result(WriteOutcome::cancelled, 0x28));
         },
         Kind::board_lost, 0x28, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChipOutcome outcome = c.judged();
        // These are EXPECT checks, so one wrong field does not hide the others of the same row,
        // and the remaining rows still run.
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.address, c.address);
        EXPECT_EQ(outcome.port_failure, c.port_failure);
        EXPECT_EQ(outcome.completed_on_board(), c.completed_on_board);
        EXPECT_EQ(outcome.board_answered, c.board_answered);
    }
}

// The facts a front end words come through the board's verdict unchanged:
// a write's byte and its programmed range, a compare's first difference.
TEST(ChipOutcome, TheLoopsFactsComeThrough) {
    // The values are a plausible stop at 0x28, with 0x27 the last byte finished, and nearly all
    // differ from one another, so two fields copied crosswise would show up.
    WriteResult wrote = write_result(WriteOutcome::cancelled, 0x28);
    wrote.interrupted = true;
    wrote.wanted = 0x3C;
    wrote.read = 0x7C;
    wrote.pulses = 3;
    wrote.start = 5;
    wrote.last_programmed = 0x27;
    const ChipOutcome w = judge(answers, wrote);
    EXPECT_EQ(w.loop, ChipLoop::write);
    // A signal and a plain Cancel share the kind stopped; the interrupted flag is what keeps them
    // apart for the wording.
    EXPECT_EQ(w.kind, Kind::stopped);
    EXPECT_TRUE(w.interrupted);
    EXPECT_EQ(w.wanted, 0x3C);
    EXPECT_EQ(w.read, 0x7C);
    EXPECT_EQ(w.pulses, 3);
    EXPECT_EQ(w.start, 5);
    EXPECT_EQ(w.last_programmed, 0x27);

    CompareResult compared = compare_result(CompareOutcome::not_equal, 0x1E);
    compared.differences = 12;
    compared.first_difference = 0x1E;
    compared.chip_byte = 0xFF;
    compared.image_byte = 0x3C;
    // The reset's failure takes over the kind on purpose: the compare's count, address and bytes
    // must come through even when its not_equal verdict does not.
    const ChipOutcome c = judge(board(BoardCheck::answers, true, failure), compared);
    EXPECT_EQ(c.loop, ChipLoop::compare);
    EXPECT_EQ(c.kind, Kind::port_error_outside);
    EXPECT_EQ(c.differences, 12);
    EXPECT_EQ(c.first_difference, 0x1E);
    EXPECT_EQ(c.chip_byte, 0xFF);
    EXPECT_EQ(c.image_byte, 0x3C);
}

// The window's words for what the board said: the board's verdicts in
// place of the loop's, and the backend's note on a line of its own.
TEST(ChipOutcome, TheWindowWordsTheBoardsVerdictAndTheNote) {
    // A default ReadResult is a complete read, which has no text of its own. The note must then
    // stand alone, without a line break in front of it, whereas the empty test's note follows its
    // verdict on a second line.
    ChipOutcome read_with_note = judge(answers, ReadResult{});
    read_with_note.note = "Trace stopped: x";
    ChipOutcome empty_with_note = judge(answers, EmptyTestResult{});
    empty_with_note.note = "Trace stopped: x";
    const struct {
        const char* what;
        ChipOutcome outcome;
        const char* expected;
    } cases[] = {
        {"failed in the reset after a good write",
         judge(board(BoardCheck::answers, true, failure), WriteResult{}),
         "Port error: ioctl PPWCONTROL: Input/output error"},
        {"failed in the check", judge(board(BoardCheck::no_answer, true, failure), WriteResult{}),
         "Port error: ioctl PPWCONTROL: Input/output error"},
        {"met by the loop, which names the byte",
         judge(board(BoardCheck::answers, true, failure),
               [] {
                   // The reset's failure is present as well, but the expected text holds only the
                   // loop's "x" and the byte at $0010.
                   CompareResult r = compare_result(CompareOutcome::port_error, 0x10);
                   r.port_error = "x";
                   return r;
               }()),
         "Port error while comparing at $0010: x"},
        {"no board", judge(board(BoardCheck::no_answer), EmptyTestResult{}),
         "The board does not answer: check the cable and its power."},
        {"lost after the loop", judge(board(BoardCheck::answers, false), ReadResult{}),
         "The board does not answer: check the cable and its power.\nIt stopped answering "
         "during the operation: its result does not count."},
        {"lost during a write",
         [] {
             // The write error at 0x5A is not worded, nor are its 50 pulses, since a board that
             // went away explains both. What remains is the range, from the default start of 0 to
             // last_programmed 0x59, and the byte where contact ended.
             WriteResult r = write_result(WriteOutcome::write_error, 0x5A);
             r.last_programmed = 0x59;
             r.pulses = 50;
             return judge(board(BoardCheck::answers, false), r);
         }(),
         "The board does not answer: check the cable and its power.\nIt stopped answering "
         "during the operation: its result does not count.\nProgrammed: $0000 to $0059. The "
         "board stopped answering at $005A."},
        {"the first byte reads $FF after its pulses: the type?",
         [] {
             // The failing byte is the first of the range and last_programmed keeps its default,
             // so nothing has taken yet. Together with a reading of $FF this suggests the wrong
             // chip type, and the message asks about it.
             WriteResult r = write_result(WriteOutcome::write_error, 0x0000);
             r.wanted = 0x78;
             r.read = 0xFF;
             r.pulses = 50;
             ChipOutcome o = judge(answers, r);
             // judge() sees only the board's run and the loop's result, so the chip type is put on
             // the outcome afterwards. The hint takes its "2764" from here.
             o.chip = ChipType::eprom_2764;
             return o;
         }(),
         "Write error at $0000: wanted $78, reads $FF after 50 pulses; is the chip a 2764? "
         "(Current Type)"},
        {"a later byte that reads $FF is a byte that did not program",
         [] {
             // The same bytes and pulses as the row before, but $0000 to $000F have already taken.
             // That speaks for a single bad cell, so the question about the type must not appear.
             WriteResult r = write_result(WriteOutcome::write_error, 0x0010);
             r.wanted = 0x78;
             r.read = 0xFF;
             r.pulses = 50;
             r.last_programmed = 0x0F;
             return judge(answers, r);
         }(),
         "Write error at $0010: wanted $78, reads $FF after 50 pulses"},
        {"a chip in the way",
         [] {
             // $C3 has bits 3, 4 and 5 clear where $78 needs them set, and pulses can only clear
             // bits, so the chip must be erased. A count of 1 also checks the singular "1 byte
             // is".
             WriteResult r = write_result(WriteOutcome::not_blank, 0x0000);
             r.read = 0xC3;
             r.wanted = 0x78;
             r.in_the_way = 1;
             return judge(answers, r);
         }(),
         "The chip is not blank where the image goes: $0000 holds $C3, $78 is wanted; erase it "
         "first (1 byte is in the way, the first at $0000).\nNothing was programmed."},
        {"a port failure before the first pulse",
         [] {
             // Without before_first_pulse a port error leaves the named byte perhaps partly
             // programmed. With it set, the text can say which stage failed and that nothing was
             // programmed.
             WriteResult r = write_result(WriteOutcome::port_error, 0x0002);
             r.before_first_pulse = true;
             r.port_error = "x";
             return judge(answers, r);
         }(),
         "Port error while writing at $0002 (checking the chip before the first pulse): x\n"
         "Nothing was programmed."},
        {"a read that went well, with a note", read_with_note, "Trace stopped: x"},
        {"a verdict, with a note", empty_with_note, "Eprom is empty!\nTrace stopped: x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole text is compared, line breaks included, so a changed word or a stray empty
        // line in any part of the message fails its row.
        EXPECT_EQ(chip_message(c.outcome), c.expected);
    }
}

} // namespace
} // namespace tarvello
