// Where the chip loops stop and what they say about it: Cancel at a known
// address, a port that fails once, a signal in the middle of a pulse, and
// the message texts built from the results.
#include "operations/chip_messages.h"
#include "operations/chip_operations.h"

#include "protocol/programmer.h"
#include "simulator/simulated_board.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvello {
namespace {

using testing::pattern;

// Asks to stop once the loop has reported `at`, as the progress window does
// when the user's Cancel click is seen during the repaint of that report.
class CancellingProgress final : public ProgressSink {
public:
    explicit CancellingProgress(std::int32_t at) : at_(at) {}
    void report(std::int32_t address) override { seen_ = seen_ || address == at_; }
    bool cancelled() override { return seen_; }

private:
    std::int32_t at_;
    bool seen_ = false;
};

// The simulated board behind a port that fails one access, `fail_at`
// accesses after it was armed, the way a ppdev ioctl fails: the access
// itself does nothing and error() keeps the reason until cleared.
class OnceFailingPort final : public Port {
public:
    explicit OnceFailingPort(BoardMode mode) : board(mode, ChipType::eprom_27512) {}
    void write_data(std::uint8_t v) override {
        if (!fails()) {
            board.write_data(v);
        }
    }
    void write_control(std::uint8_t v) override {
        if (!fails()) {
            board.write_control(v);
        }
    }
    std::uint8_t read_data() override { return fails() ? 0 : board.read_data(); }
    std::uint8_t read_status() override { return fails() ? 0 : board.read_status(); }
    std::uint8_t read_control() override { return fails() ? 0 : board.read_control(); }
    std::string error() const override { return error_; }
    void clear_error() override { error_.clear(); }

    void arm(std::uint64_t accesses) { left_ = accesses; }

    SimulatedBoard board;

private:
    bool fails() {
        if (left_ == 0) {
            return false;
        }
        if (--left_ == 0) {
            error_ = "PPWDATA: Input/output error";
            return true;
        }
        return false;
    }
    std::uint64_t left_ = 0;
    std::string error_;
};

struct Rig {
    explicit Rig(BoardMode mode) : port(mode) {
        programmer.board_mode = mode;
        programmer.chip_type = ChipType::eprom_27512;
        programmer.reset_programmer();
    }
    OnceFailingPort port;
    SimulatedBoard& board = port.board;
    Programmer programmer{port};
};

// Vpp off, no pulse requested, the chip's outputs and enable inactive.
bool board_idle(const SimulatedBoard& board, BoardMode mode) {
    if (mode == BoardMode::unidirectional) {
        return board.register_value(3) == 8 && (board.register_value(2) & 3) == 3;
    }
    return board.latch_value(6) == 0 && board.latch_value(4) == 3;
}

const BoardMode both_modes[] = {BoardMode::bidirectional, BoardMode::unidirectional};

const char* name(BoardMode mode) {
    return mode == BoardMode::bidirectional ? "bidirectional" : "unidirectional";
}

// Each loop stops before the address at which Cancel was seen, and names it.
TEST(Cancel, EveryLoopStopsAtTheAddressItWasCancelledAt) {
    for (const BoardMode mode : both_modes) {
        SCOPED_TRACE(name(mode));
        const auto image = pattern(1000, 7);
        {
            Rig rig(mode);
            CancellingProgress cancel(300);
            const EmptyTestResult r = empty_test(rig.programmer, cancel);
            EXPECT_EQ(r.outcome, EmptyTestOutcome::cancelled);
            EXPECT_EQ(r.address, 300);
            EXPECT_EQ(empty_test_message(r), "Cancelled at $012C\n$0000 to $012B are blank.");
        }
        {
            Rig rig(mode);
            CancellingProgress cancel(500);
            std::vector<std::uint8_t> dest(1000);
            const ReadResult r = read_chip(rig.programmer, 0, 1000, dest.data(), cancel);
            EXPECT_EQ(r.outcome, ReadOutcome::cancelled);
            EXPECT_EQ(r.address, 500);
            EXPECT_EQ(read_message(r), "Cancelled at $01F4\nThe image is unchanged.");
        }
        {
            // A write from 5 cancelled at 40: 5 .. 39 hold the image, 40 on
            // were never pulsed, and the message says so.
            Rig rig(mode);
            CancellingProgress cancel(40);
            const WriteResult r = write_chip(rig.programmer, 5, 100, image.data(), cancel);
            EXPECT_EQ(r.outcome, WriteOutcome::cancelled);
            EXPECT_FALSE(r.interrupted);
            EXPECT_EQ(r.address, 40);
            EXPECT_EQ(r.last_programmed, 39);
            for (std::int32_t a = 5; a < 40; ++a) {
                ASSERT_EQ(rig.board.chip_byte(a), image[static_cast<std::size_t>(a - 5)]) << a;
            }
            EXPECT_EQ(rig.board.programming_pulses(40), 0u);
            EXPECT_EQ(write_message(r), "Cancelled at $0028\nProgrammed: $0005 to $0027.");
            EXPECT_TRUE(board_idle(rig.board, mode));
        }
        {
            Rig rig(mode);
            CancellingProgress cancel(10);
            const WriteResult r = write_chip(rig.programmer, 10, 100, image.data(), cancel);
            EXPECT_EQ(r.last_programmed, -1);
            EXPECT_EQ(write_message(r), "Cancelled at $000A\nNothing was programmed.");
            EXPECT_TRUE(rig.board.is_blank());
        }
        {
            Rig rig(mode);
            rig.board.set_chip_byte(30, 0x00);
            CancellingProgress cancel(200);
            const std::vector<std::uint8_t> blank(1000, 0xFF);
            const CompareResult r = compare_chip(rig.programmer, 0, 1000, blank.data(), cancel);
            EXPECT_EQ(r.outcome, CompareOutcome::cancelled);
            EXPECT_EQ(r.address, 200);
            EXPECT_EQ(compare_message(r), "Cancelled at $00C8\nFirst difference at $001E: chip "
                                          "$00, image $FF (the only one so far)");
        }
    }
}

// One failed port access ends the loop at the byte that met it; the next
// command, after the clear, runs as if nothing had happened.
TEST(PortError, EndsTheLoopAtItsByteAndIsClearedForTheNext) {
    for (const BoardMode mode : both_modes) {
        SCOPED_TRACE(name(mode));
        Rig rig(mode);
        NullProgress quiet;
        rig.port.arm(20000);
        const auto image = pattern(2000, 3);
        std::vector<std::uint8_t> dest(2000);
        const ReadResult r = read_chip(rig.programmer, 0, 2000, dest.data(), quiet);
        ASSERT_EQ(r.outcome, ReadOutcome::port_error);
        EXPECT_GT(r.address, 0);
        EXPECT_LT(r.address, 2000);
        EXPECT_EQ(read_message(r), "Port error while reading at " + hex_address(r.address) +
                                       ": PPWDATA: Input/output error\nThe image is unchanged.");

        rig.programmer.clear_port_error();
        rig.programmer.reset_programmer();
        EXPECT_EQ(write_chip(rig.programmer, 0, 300, image.data(), quiet), WriteOutcome::success);
        EXPECT_EQ(compare_chip(rig.programmer, 0, 300, image.data(), quiet), CompareOutcome::equal);
    }
}

// A write that meets a port error stops pulsing at once and says how far
// the chip got. The error may come after the failing byte's pulses, in its
// read-back, so that byte is named as perhaps partly programmed.
TEST(PortError, WriteStopsAndNamesWhatWasProgrammed) {
    Rig rig(BoardMode::bidirectional);
    NullProgress quiet;
    const auto image = pattern(500, 9);
    rig.port.arm(60000);
    const WriteResult r = write_chip(rig.programmer, 0, 500, image.data(), quiet);
    ASSERT_EQ(r.outcome, WriteOutcome::port_error);
    EXPECT_EQ(r.last_programmed, r.address - 1);
    // The failure came with bytes still to go, and none after the one that
    // met it was pulsed.
    ASSERT_LT(r.address, 499);
    for (std::int32_t a = r.address + 1; a < 500; ++a) {
        ASSERT_EQ(rig.board.programming_pulses(a), 0u) << hex_address(a);
    }
    EXPECT_EQ(write_message(r), "Port error while writing at " + hex_address(r.address) +
                                    ": PPWDATA: Input/output error\nProgrammed: $0000 to " +
                                    hex_address(r.address - 1) + "; " + hex_address(r.address) +
                                    " may be partly programmed.");

    WriteResult at_start;
    at_start.outcome = WriteOutcome::port_error;
    at_start.start = at_start.address = 0x0100;
    at_start.port_error = "PPWDATA: Input/output error";
    EXPECT_EQ(write_message(at_start),
              "Port error while writing at $0100: PPWDATA: Input/output error\nNo byte before it "
              "was programmed; $0100 may be partly programmed.");
}

// The board around a command, as both front ends run it: the loop runs only
// on a board that answers (and, before a write, reads back), its result
// counts only when the board still answers after it, and the board is left
// idle on every path.
TEST(RunOnBoard, ChecksTheBoardAroundTheLoopAndLeavesItIdle) {
    struct Case {
        const char* what;
        BoardMode mode;
        bool writes;
        void (*before)(SimulatedBoard&);
        bool unplug_in_loop;
        bool loop_runs;
        BoardCheck check;
        bool counts;
        bool board_answered;
    };
    const auto nothing = [](SimulatedBoard&) {};
    const Case cases[] = {
        {"answers", BoardMode::bidirectional, false, nothing, false, true, BoardCheck::answers,
         true, true},
        {"answers", BoardMode::unidirectional, true, nothing, false, true, BoardCheck::answers,
         true, true},
        {"no board", BoardMode::bidirectional, false,
         [](SimulatedBoard& b) { b.faults.no_board = true; }, false, false, BoardCheck::no_answer,
         false, false},
        {"no board", BoardMode::unidirectional, true,
         [](SimulatedBoard& b) { b.faults.no_board = true; }, false, false, BoardCheck::no_answer,
         false, false},
        {"data lines stuck in output, a write", BoardMode::bidirectional, true,
         [](SimulatedBoard& b) { b.faults.data_lines_unreadable = true; }, false, false,
         BoardCheck::read_back_broken, false, true},
        {"data lines stuck in output, a read", BoardMode::bidirectional, false,
         [](SimulatedBoard& b) { b.faults.data_lines_unreadable = true; }, false, true,
         BoardCheck::answers, true, true},
        {"unplugged during the loop", BoardMode::bidirectional, false, nothing, true, true,
         BoardCheck::answers, false, false},
        {"unplugged during the loop", BoardMode::unidirectional, false, nothing, true, true,
         BoardCheck::answers, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + name(c.mode));
        Rig rig(c.mode);
        c.before(rig.board);
        bool ran = false;
        const BoardRun run = run_on_board(rig.programmer, c.writes, [&] {
            ran = true;
            NullProgress quiet;
            std::vector<std::uint8_t> dest(100);
            EXPECT_EQ(read_chip(rig.programmer, 0, 100, dest.data(), quiet), ReadOutcome::complete);
            // Left with the chip enabled, as a loop stopped inside a byte
            // may leave it: only the reset puts the board idle again.
            if (c.mode == BoardMode::bidirectional) {
                rig.programmer.bidirectional_wiring().load_latch(4, 0);
            } else {
                rig.programmer.unidirectional_wiring().load_register(3, 0);
            }
            EXPECT_FALSE(board_idle(rig.board, c.mode));
            if (c.unplug_in_loop) {
                rig.board.faults.no_board = true;
            }
        });
        EXPECT_EQ(ran, c.loop_runs);
        EXPECT_EQ(run.before, c.check);
        EXPECT_EQ(run.counts(), c.counts);
        EXPECT_EQ(run.board_answered(), c.board_answered);
        EXPECT_EQ(run.port_failure, "");
        if (c.board_answered) {
            // An absent board keeps what it last latched: no reset reaches it.
            EXPECT_TRUE(board_idle(rig.board, c.mode));
        }
    }
}

// A port that raises the stop flag after a number of status reads: a signal
// arriving while the program waits for the end of a pulse.
class SignallingPort final : public Port {
public:
    SignallingPort(SimulatedBoard& board, std::atomic<bool>& flag, int after)
        : board_(board), flag_(flag), left_(after) {}
    void write_data(std::uint8_t v) override { board_.write_data(v); }
    void write_control(std::uint8_t v) override { board_.write_control(v); }
    std::uint8_t read_data() override { return board_.read_data(); }
    std::uint8_t read_control() override { return board_.read_control(); }
    std::uint8_t read_status() override {
        if (left_ > 0 && --left_ == 0) {
            flag_.store(true);
        }
        return board_.read_status();
    }

private:
    SimulatedBoard& board_;
    std::atomic<bool>& flag_;
    int left_;
};

// Stops when the flag is up, as a front end's sink does for a signal.
class FlagProgress final : public ProgressSink {
public:
    explicit FlagProgress(const std::atomic<bool>& flag) : flag_(flag) {}
    void report(std::int32_t) override {}
    bool cancelled() override { return flag_.load(); }

private:
    const std::atomic<bool>& flag_;
};

// The board never ends this pulse on its own; the signal ends the wait, the
// programming voltage goes off at once and no further pulse follows.
TEST(Interrupt, ASignalEndsThePulseUnderWayAndTheWrite) {
    for (const BoardMode mode : both_modes) {
        SCOPED_TRACE(name(mode));
        SimulatedBoard board(mode, ChipType::eprom_27512);
        std::atomic<bool> flag{false};
        SignallingPort port(board, flag, 5000);
        Programmer programmer(port);
        programmer.board_mode = mode;
        programmer.chip_type = ChipType::eprom_27512;
        programmer.reset_programmer();
        programmer.interrupt = &flag;
        board.pulse_timing.length = 1000000;

        const auto image = pattern(50, 5);
        FlagProgress progress(flag);
        const WriteResult r = write_chip(programmer, 0, 50, image.data(), progress);
        EXPECT_EQ(r.outcome, WriteOutcome::cancelled);
        EXPECT_TRUE(r.interrupted);
        EXPECT_EQ(r.address, 0);
        EXPECT_EQ(board.pulse_requests(), 1u);
        EXPECT_TRUE(board_idle(board, mode));
        EXPECT_EQ(write_message(r),
                  "Stopped at $0000: its programming was cut short\nNothing was programmed.");
    }
}

// The failures that name a place, met on the simulated board in each of
// its modes: the address, the bytes and the pulses are the board's.
TEST(Failures, EachOperationNamesWhereItFailedInBothModes) {
    for (const BoardMode mode : both_modes) {
        SCOPED_TRACE(name(mode));
        NullProgress quiet;
        {
            Rig rig(mode);
            rig.board.set_chip_byte(0x1234, 0x5A);
            EXPECT_EQ(empty_test_message(empty_test(rig.programmer, quiet)),
                      "Eprom is not empty!\nFirst programmed byte at $1234: $5A");
        }
        {
            // A cell no pulse changes reads 0xFF after all 50 tries.
            Rig rig(mode);
            rig.board.set_stuck_cell(0x01A3);
            const std::vector<std::uint8_t> image(0x200, 0x3C);
            const WriteResult r = write_chip(rig.programmer, 0x0100, 0x100, image.data(), quiet);
            EXPECT_EQ(write_message(r), "Write error at $01A3: wanted $3C, reads $FF after 50 "
                                        "pulses");
            EXPECT_EQ(r.last_programmed, 0x01A2);
        }
        {
            Rig rig(mode);
            std::vector<std::uint8_t> image(0x300, 0xFF);
            image[0x1A3] = 0x3C;
            image[0x2FF] = 0x00;
            EXPECT_EQ(compare_message(compare_chip(rig.programmer, 0, 0x300, image.data(), quiet)),
                      "DATA is not equal!\nFirst difference at $01A3: chip $FF, image $3C (2 "
                      "bytes differ)\n$02FF: chip $FF, image $00");
        }
    }
}

struct MessageCase {
    std::string got;
    const char* expected;
};

// The texts of the results that name a place, as a user reads them.
TEST(Messages, NameTheAddressAndTheValues) {
    EmptyTestResult not_empty;
    not_empty.outcome = EmptyTestOutcome::not_empty;
    not_empty.address = 0x1FFF;
    not_empty.value = 0x7F;
    EmptyTestResult unstable;
    unstable.outcome = EmptyTestOutcome::read_error;
    unstable.address = 0x3039;
    EmptyTestResult cancelled_at_zero;
    cancelled_at_zero.outcome = EmptyTestOutcome::cancelled;

    WriteResult wrong;
    wrong.outcome = WriteOutcome::write_error;
    wrong.address = 0x01A3;
    wrong.wanted = 0x3C;
    wrong.read = 0x7C;
    wrong.pulses = 50;
    WriteResult one_pulse = wrong;
    one_pulse.pulses = 1;
    one_pulse.read = 0x00;
    WriteResult not_erased = wrong;
    not_erased.wanted = 0xFF;
    not_erased.read = 0x7F;
    not_erased.pulses = 0;
    WriteResult timeout;
    timeout.outcome = WriteOutcome::pulse_timeout;
    timeout.address = 0x01A3;

    CompareResult differ;
    differ.outcome = CompareOutcome::not_equal;
    differ.address = differ.first_difference = 0x01A3;
    differ.chip_byte = 0xFF;
    differ.image_byte = 0x3C;
    differ.differences = 12;

    EmptyTestResult port;
    port.outcome = EmptyTestOutcome::port_error;
    port.address = 0xFFFF;
    port.port_error = "/dev/parport0: PPRSTATUS: No such device";

    const MessageCase cases[] = {
        {empty_test_message(EmptyTestResult{}), "Eprom is empty!"},
        {empty_test_message(not_empty), "Eprom is not empty!\nFirst programmed byte at $1FFF: $7F"},
        {empty_test_message(unstable),
         "Read error!\nThe byte at $3039 does not read the same twice."},
        {empty_test_message(cancelled_at_zero), "Cancelled at $0000"},
        {empty_test_message(port),
         "Port error while reading at $FFFF: /dev/parport0: PPRSTATUS: No such device"},
        {read_message(ReadResult{}), ""},
        {write_message(WriteResult{}), "Writing successful!"},
        {write_message(wrong), "Write error at $01A3: wanted $3C, reads $7C after 50 pulses"},
        {write_message(one_pulse), "Write error at $01A3: wanted $3C, reads $00 after 1 pulse"},
        {write_message(not_erased), "Write error at $01A3: wanted $FF, reads $7F; no pulse can "
                                    "set a bit, the chip needs erasing"},
        {write_message(timeout),
         "Write error at $01A3: the board did not end the programming pulse; the byte at $01A3 "
         "may be partly programmed.\nNothing was programmed."},
        {compare_message(CompareResult{}), "DATA is equal!"},
        {compare_message(differ),
         "DATA is not equal!\nFirst difference at $01A3: chip $FF, image $3C (12 bytes differ)"},
    };
    for (const MessageCase& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

} // namespace
} // namespace tarvello
