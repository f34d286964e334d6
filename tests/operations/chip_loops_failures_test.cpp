// The chip loops and the board check around them where they meet a failing
// port or a byte that does not take, on the simulated board: what the result
// says happened, and where.
#include "operations/chip_operations.h"

#include "protocol/programmer.h"
#include "simulator/simulated_board.h"
#include "tests/operations/recording_progress.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvello {
namespace {

using testing::pattern;
using testing::RecordingProgress;

constexpr const char* port_failure = "simulated port: Input/output error";

struct Rig {
    explicit Rig(BoardMode mode = BoardMode::bidirectional) : board(mode, ChipType::eprom_2764) {
        programmer.board_mode = mode;
        programmer.chip_type = ChipType::eprom_2764;
        programmer.reset_programmer();
    }
    SimulatedBoard board;
    Programmer programmer{board};
    RecordingProgress progress;
};

// The accesses an empty command makes up to its closing reset: the check,
// and the echo after the loop.
std::uint64_t accesses_before_the_reset(BoardMode mode) {
    Rig rig(mode);
    const std::uint64_t start = rig.board.port_accesses();
    check_board(rig.programmer, false);
    rig.programmer.board_answers();
    return rig.board.port_accesses() - start;
}

// A port call that fails outside the loop still makes the command a port
// error: in the check before it (the board then seems absent), or in the
// reset after it (the programming voltage may still be on).
TEST(RunOnBoard, APortFailureInTheCheckOrTheClosingResetIsReported) {
    for (const BoardMode mode : {BoardMode::bidirectional, BoardMode::unidirectional}) {
        struct Case {
            const char* name;
            std::uint64_t fail_after; // accesses after the rig's own reset
            bool ran;
        };
        const std::vector<Case> cases = {
            {"in the check", 0, false},
            {"in the closing reset", accesses_before_the_reset(mode), true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == BoardMode::bidirectional
                                                    ? ", bidirectional"
                                                    : ", unidirectional"));
            Rig rig(mode);
            rig.board.faults.port_error_after = rig.board.port_accesses() + c.fail_after;
            bool looped = false;
            const BoardRun run = run_on_board(rig.programmer, false, [&] { looped = true; });
            EXPECT_EQ(looped, c.ran);
            EXPECT_EQ(run.port_failure, port_failure);
        }
    }
}

// A write that stops at a byte that does not take says how far the chip
// holds the file: nothing when it was the first byte, the first byte alone
// when it was the second.
TEST(WriteChip, TheBytesBeforeTheOneThatDidNotTakeAreNamed) {
    const auto image = pattern(8);
    struct Case {
        std::int32_t stuck;
        std::int32_t last_programmed;
    };
    for (const Case& c : {Case{0x20, -1}, Case{0x21, 0x20}, Case{0x23, 0x22}}) {
        SCOPED_TRACE(c.stuck);
        Rig rig;
        rig.board.set_stuck_cell(c.stuck);
        const WriteResult result = write_chip(rig.programmer, 0x20, 8, image.data(), rig.progress);
        EXPECT_EQ(result.outcome, WriteOutcome::write_error);
        EXPECT_EQ(result.address, c.stuck);
        EXPECT_EQ(result.start, 0x20);
        EXPECT_EQ(result.last_programmed, c.last_programmed);
    }
}

// Every loop names the byte at which the port failed; a compare that met
// no difference before it must not fall back to address 0.
TEST(ChipLoops, APortFailureIsReportedAtTheByteWhereItCame) {
    const auto image = pattern(0x400);
    const auto failing_rig = [&image](Rig& rig) {
        for (std::int32_t a = 0; a < 0x400; ++a) {
            rig.board.set_chip_byte(a, image[static_cast<std::size_t>(a)]);
        }
        rig.board.faults.port_error_after = rig.board.port_accesses() + 3000;
    };
    Rig reading;
    failing_rig(reading);
    std::vector<std::uint8_t> bytes(0x400);
    const ReadResult read =
        read_chip(reading.programmer, 0x100, 0x300, bytes.data(), reading.progress);
    ASSERT_EQ(read.outcome, ReadOutcome::port_error);
    ASSERT_GT(read.address, 0x100);
    ASSERT_LT(read.address, 0x400);

    Rig comparing;
    failing_rig(comparing);
    const CompareResult compared =
        compare_chip(comparing.programmer, 0x100, 0x300, image.data() + 0x100, comparing.progress);
    EXPECT_EQ(compared.outcome, CompareOutcome::port_error);
    EXPECT_EQ(compared.port_error, port_failure);
    // The byte read through the failed call (0xFF) may count as one.
    EXPECT_LE(compared.differences, 1);
    EXPECT_EQ(compared.address, read.address);
}

} // namespace
} // namespace tarvello
