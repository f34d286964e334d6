// set_address and reset_programmer: the two type-dependent socket lines, the
// address registers and latches, and the idle state.
#include "protocol/programmer.h"
#include "tests/protocol/recording_port.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvello {
namespace {

using test::latch_loads;
using test::loads_of_latch;
using test::RecordingPort;
using test::register_ops;
using test::RegisterOp;

constexpr int load = 1;
constexpr int set_bits = 2;
constexpr int clear_bits = 3;

// The A14 line is bit 2 and the A15 line bit 3 of register 2.
const RegisterOp a14_high{2, set_bits, 4};
const RegisterOp a14_low{2, clear_bits, 11};
const RegisterOp a15_high{2, set_bits, 8};
const RegisterOp a15_low{2, clear_bits, 7};

struct AddressCase {
    const char* name;
    std::int32_t type;
    std::vector<std::int32_t> addresses;
    // Unidirectional: the register-2 operations of all calls, in order.
    std::vector<RegisterOp> uni_line_ops;
    // Bidirectional: the values loaded into latch 5 by all calls, in order.
    std::vector<int> latch5;
    bool a14_after;
    bool a15_after;
};

class SetAddressLines : public ::testing::TestWithParam<AddressCase> {};

TEST_P(SetAddressLines, Unidirectional) {
    const auto& c = GetParam();
    RecordingPort port;
    Programmer p(port, Protocol::exact);
    p.board_mode = BoardMode::unidirectional;
    p.chip_type = static_cast<ChipType>(c.type);
    for (auto a : c.addresses) {
        p.set_address(a);
    }
    std::vector<RegisterOp> line_ops;
    for (const auto& op : register_ops(port.log)) {
        if (op.reg == 2) {
            line_ops.push_back(op);
        }
    }
    EXPECT_EQ(line_ops, c.uni_line_ops);
    EXPECT_EQ(p.a14_line, c.a14_after);
    EXPECT_EQ(p.a15_line, c.a15_after);
}

TEST_P(SetAddressLines, Bidirectional) {
    const auto& c = GetParam();
    RecordingPort port;
    Programmer p(port, Protocol::exact);
    p.chip_type = static_cast<ChipType>(c.type);
    for (auto a : c.addresses) {
        p.set_address(a);
    }
    EXPECT_EQ(loads_of_latch(port.log, 5), c.latch5);
    EXPECT_EQ(p.a14_line, c.a14_after);
    EXPECT_EQ(p.a15_line, c.a15_after);
}

INSTANTIATE_TEST_SUITE_P(
    Types, SetAddressLines,
    ::testing::Values(
        AddressCase{"t27512_BFFF", 8, {0xBFFF}, {a14_low, a15_high}, {2, 2}, false, true},
        AddressCase{"t27512_C000", 8, {0xC000}, {a14_high, a15_high}, {3, 3}, true, true},
        // A14 lowered with a15_line already true, then A15 raised: 2 twice.
        AddressCase{"t27512_8000", 8, {0x8000}, {a14_low, a15_high}, {2, 2}, false, true},
        AddressCase{"t27512_4000", 8, {0x4000}, {a14_high, a15_low}, {1, 1}, true, false},
        AddressCase{"t27512_0000", 8, {0x0000}, {a14_low, a15_low}, {0, 0}, false, false},
        // A15 raised first with the old a14_line, then A14 set.
        AddressCase{"t27256_3FFF_4000",
                    4,
                    {0x3FFF, 0x4000},
                    {a15_high, a14_low, a15_high, a14_high},
                    {2, 2, 2, 3},
                    true,
                    true},
        AddressCase{"t2764_any", 1, {0x1234}, {a14_high, a15_high}, {3, 3}, true, true},
        AddressCase{"t27128_any", 2, {0x3FFF}, {a14_high, a15_high}, {3, 3}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetAddress, UnidirectionalLoadsTheFourAddressRegistersLowNibbleFirst) {
    RecordingPort port;
    Programmer p(port, Protocol::exact);
    p.board_mode = BoardMode::unidirectional;
    p.chip_type = ChipType::eprom_27512;
    p.set_address(0xBFFF);
    const auto ops = register_ops(port.log);
    ASSERT_EQ(ops.size(), 6u);
    EXPECT_EQ(ops[2], (RegisterOp{4, load, 15}));
    EXPECT_EQ(ops[3], (RegisterOp{5, load, 15}));
    EXPECT_EQ(ops[4], (RegisterOp{6, load, 15}));
    EXPECT_EQ(ops[5], (RegisterOp{7, load, 11}));
    EXPECT_EQ(port.log.back(), "W D 07");
}

TEST(SetAddress, BidirectionalPutsLowThenHighByteOnTheDataLinesBeforeEachClock) {
    for (const std::int32_t type : {1, 3, 8}) {
        RecordingPort port;
        Programmer p(port, Protocol::exact);
        p.chip_type = static_cast<ChipType>(type);
        p.set_address(0xBFFF);
        std::vector<std::string> data;
        for (const auto& l : port.log) {
            if (l.compare(0, 3, "W D") == 0) {
                data.push_back(l);
            }
        }
        EXPECT_EQ(data, (std::vector<std::string>{"W D FF", "W D BF"})) << "type " << type;
        // After the data bytes: latch 7 to 5 then 4 (low clock), 6 then 4 (high clock).
        const auto loads = loads_of_latch(port.log, 7);
        EXPECT_EQ(loads, (std::vector<int>{5, 4, 6, 4})) << "type " << type;
        // The high byte goes out after the low clock is complete.
        std::size_t high_at = 0;
        for (std::size_t i = 0; i < port.log.size(); ++i) {
            if (port.log[i] == "W D BF") {
                high_at = i;
            }
        }
        EXPECT_EQ(port.log.size() - high_at - 1, 10u) << "one clock_address_latch after it";
    }
}

TEST(ResetProgrammer, DoesNothingWithoutAUsableBoard) {
    for (const BoardMode mode : {BoardMode::none, BoardMode::wrong_hardware}) {
        RecordingPort port;
        Programmer p(port, Protocol::exact);
        p.board_mode = mode;
        p.reset_programmer();
        EXPECT_TRUE(port.log.empty());
    }
}

TEST(ResetProgrammer, UnidirectionalLoadsAllEightRegistersAndLeavesTheFlags) {
    RecordingPort port;
    Programmer p(port, Protocol::exact);
    p.board_mode = BoardMode::unidirectional;
    p.board_mode = BoardMode::unidirectional;
    p.chip_type = ChipType::eprom_27512;
    p.reset_programmer();
    EXPECT_EQ(register_ops(port.log), (std::vector<RegisterOp>{{0, load, 15},
                                                               {1, load, 15},
                                                               {2, load, 15},
                                                               {3, load, 8},
                                                               {4, load, 0},
                                                               {5, load, 0},
                                                               {6, load, 0},
                                                               {7, load, 0}}));
    EXPECT_EQ(port.log.size(), 8u * 6u);
    EXPECT_FALSE(p.a14_line);
    EXPECT_FALSE(p.a15_line);
}

struct BiResetCase {
    std::int32_t type;
    std::vector<int> latch5; // reset step, then set_address(0)
    bool a14_after;
    bool a15_after;
};

class BidirectionalReset : public ::testing::TestWithParam<BiResetCase> {};

TEST_P(BidirectionalReset, IdlesTheBoardThenAddressesZero) {
    const auto& c = GetParam();
    RecordingPort port;
    Programmer p(port, Protocol::exact);
    p.board_mode = BoardMode::bidirectional;
    p.chip_type = static_cast<ChipType>(c.type);
    p.reset_programmer();

    // Latch 4 idle, latch 6 idle, then latch 7 via write_latch(8): 0x03, 0x1B.
    const std::vector<std::string> head = test::accesses("C 03, C 07, C 0F, C 08, C 00");
    ASSERT_GE(port.log.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), port.log.begin()));
    const auto it = std::find(port.log.begin(), port.log.end(), "W C 1B");
    ASSERT_NE(it, port.log.end());
    EXPECT_EQ(*(it - 1), "W C 03");
    EXPECT_EQ(loads_of_latch(port.log, 5), c.latch5);
    EXPECT_EQ(loads_of_latch(port.log, 6), std::vector<int>{0});
    EXPECT_EQ(p.a14_line, c.a14_after);
    EXPECT_EQ(p.a15_line, c.a15_after);
    // set_address(0) comes last: both address bytes are 0.
    EXPECT_EQ(std::count(port.log.begin(), port.log.end(), "W D 00"), 2);
}

INSTANTIATE_TEST_SUITE_P(Types, BidirectionalReset,
                         ::testing::Values(BiResetCase{1, {3, 3, 3}, true, true},
                                           BiResetCase{2, {3, 3, 3}, true, true},
                                           // Straight after start, a14_line still false.
                                           BiResetCase{4, {1, 2, 2}, false, true},
                                           BiResetCase{8, {0, 0, 0}, false, false}));

} // namespace
} // namespace tarvello
