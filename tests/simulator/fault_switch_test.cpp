// The fault switches as a user names them on the command line.
#include "simulator/board_faults.h"
#include "simulator/simulated_board.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarvello {
namespace {

// Switch text such as "stuck=0x100" is parsed into a FaultSwitch, applied to a board, and printed
// back as text. Parsing needs no board, only the chip size, and it reports a refusal by an empty
// result and a message in `error`. The last test follows one fault, port-error-after, through real
// port calls and checks what is returned, counted and kept.
TEST(FaultSwitch, ReadsNamesAndValuesAndRefusesTheRest) {
    struct Case {
        const char* text;
        // Bounds the cell addresses: with 8192 bytes, 0x1FFF is the last one accepted and 0x2000
        // is refused.
        std::int32_t chip_size;
        std::optional<FaultSwitch> expected;
        const char* error_mentions; // when refused
    };
    // Numbers may be decimal or hexadecimal with 0x or $. A missing value and an empty one are
    // refused differently: "stuck" needs a value, while "stuck=" has one that is not a number.
    const Case cases[] = {
        {"unstable=0x100", 65536, FaultSwitch{"unstable", 0x100}, nullptr},
        {"stuck=$1FFF", 8192, FaultSwitch{"stuck", 0x1FFF}, nullptr},
        {"stuck=256", 8192, FaultSwitch{"stuck", 256}, nullptr},
        {"slow-ack=5000", 8192, FaultSwitch{"slow-ack", 5000}, nullptr},
        {"unplug-after=0", 8192, FaultSwitch{"unplug-after", 0}, nullptr},
        {"port-error-after=0x10", 8192, FaultSwitch{"port-error-after", 0x10}, nullptr},
        {"no-ack", 8192, FaultSwitch{"no-ack", std::nullopt}, nullptr},
        {"no-board", 8192, FaultSwitch{"no-board", std::nullopt}, nullptr},
        {"stuck=0x2000", 8192, std::nullopt, "outside the 8192 bytes"},
        {"stuck", 8192, std::nullopt, "needs a value: stuck=ADDR"},
        {"stuck=", 8192, std::nullopt, "not a number"},
        {"stuck=0x1G", 8192, std::nullopt, "not a number"},
        {"stuck=-1", 8192, std::nullopt, "not a number"},
        {"no-ack=1", 8192, std::nullopt, "takes no value"},
        {"slow-ack=99999999999", 8192, std::nullopt, "too large"},
        {"unplug", 8192, std::nullopt, "'unplug' is not a fault"},
        {"", 8192, std::nullopt, "is not a fault"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto got = parse_fault_switch(c.text, c.chip_size, error);
        EXPECT_EQ(got, c.expected);
        // Only part of the message is matched, so the wording around it can change freely.
        if (c.error_mentions) {
            EXPECT_NE(error.find(c.error_mentions), std::string::npos) << error;
        }
    }
}

TEST(FaultSwitch, EachSwitchSetsItsFault) {
    struct Case {
        FaultSwitch fault;
        // Looks at the board after the switch is applied. For switches with a value it compares
        // the number too, so a dropped or altered value fails.
        std::function<bool(const SimulatedBoard&)> set;
    };
    const std::vector<Case> cases = {
        {{"no-ack", std::nullopt}, [](const auto& b) { return b.faults.no_acknowledge; }},
        {{"slow-ack", 7}, [](const auto& b) { return b.faults.slow_acknowledge == 7; }},
        {{"ack-stuck-high", std::nullopt},
         [](const auto& b) { return b.faults.acknowledge_stuck_high; }},
        {{"data-unreadable", std::nullopt},
         [](const auto& b) { return b.faults.data_lines_unreadable; }},
        {{"control-reads-latch", std::nullopt},
         [](const auto& b) { return b.faults.control_reads_latch; }},
        {{"unplug-after", 9}, [](const auto& b) { return b.faults.unplug_after == 9u; }},
        {{"port-error-after", 4}, [](const auto& b) { return b.faults.port_error_after == 4u; }},
        {{"no-board", std::nullopt}, [](const auto& b) { return b.faults.no_board; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fault_text(c.fault));
        // A new board per case keeps an earlier fault from satisfying a later check.
        SimulatedBoard board;
        apply_fault_switch(board, c.fault);
        EXPECT_TRUE(c.set(board));
    }
    // As --help and the hardware tooltip name them.
    EXPECT_EQ(fault_text({"stuck", 0x100}), "stuck=0x100");
    // Cell addresses print in hexadecimal, so 8191 becomes 0x1FFF, while counts stay decimal.
    EXPECT_EQ(fault_text({"unstable", 8191}), "unstable=0x1FFF");
    EXPECT_EQ(fault_text({"unplug-after", 5000}), "unplug-after=5000");
}

// A failing port as ppdev is one: the calls after the Nth never reach the
// board, the first failure is kept until the caller clears it, and a call
// after the clear fails (and is kept) again.
TEST(FaultSwitch, PortErrorAfterFailsTheLaterCallsAndKeepsTheFailure) {
    SimulatedBoard board;
    // With a limit of 2, the next two writes succeed and the third access is the first to fail.
    apply_fault_switch(board, {"port-error-after", 2});
    board.write_control(0x04);
    board.write_data(0x5A);
    EXPECT_EQ(board.error(), "");
    EXPECT_FALSE(board.failed());
    board.write_data(0x33);
    // Failed reads return 0xFF instead of the 0x5A still on the data lines.
    EXPECT_EQ(board.read_data(), 0xFF);
    EXPECT_EQ(board.read_status(), 0xFF);
    EXPECT_EQ(board.read_control(), 0xFF);
    EXPECT_EQ(board.error(), "simulated port: Input/output error");
    EXPECT_TRUE(board.failed());
    // Failed calls count too: two that worked, one failed write and three failed reads.
    EXPECT_EQ(board.port_accesses(), 6u);
    board.clear_error();
    EXPECT_EQ(board.error(), "");
    EXPECT_FALSE(board.failed());
    // Clearing the error does not restart the count, so this seventh access is still past the
    // limit.
    board.write_control(0x00);
    EXPECT_NE(board.error(), "");
    // Neither failed write reached the port's registers: the data lines
    // still carry the last byte that went out.
    board.faults.port_error_after.reset();
    // Lifting the limit does not remove the failure already kept, so it is cleared separately
    // before the final check for an empty error.
    board.clear_error();
    EXPECT_EQ(board.read_data(), 0x5A);
    EXPECT_EQ(board.error(), "");
}

} // namespace
} // namespace tarvello
