// detect_hardware against scripted status and data answers.
#include "protocol/programmer.h"
#include "tests/protocol/recording_port.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvello {
namespace {

using test::RecordingPort;

struct DetectCase {
    const char* name;
    std::vector<std::uint8_t> statuses; // in the order the probes read them
    std::vector<std::uint8_t> data;     // the data register in input mode
    BoardMode result;
    bool bidirectional_probe_ran;
};

class DetectHardware : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectHardware, ResultAndMode) {
    const auto& c = GetParam();
    RecordingPort port;
    port.status_answers = {c.statuses.begin(), c.statuses.end()};
    port.data_answers = {c.data.begin(), c.data.end()};
    Programmer p(port, Protocol::exact);
    EXPECT_EQ(p.detect_hardware(), c.result);
    EXPECT_TRUE(port.status_answers.empty()) << "every scripted status was read";
    EXPECT_EQ(port.count("R S"), c.statuses.size()) << "no extra status reads";
    EXPECT_EQ(port.count("R D"), c.bidirectional_probe_ran ? 1u : 0u);
    if (c.bidirectional_probe_ran) {
        // The probe ends with the chip idle and the data lines driven again.
        const auto tail = test::accesses("C 03, C 07, C 0F, C 08, C 00");
        ASSERT_GE(port.log.size(), tail.size());
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), port.log.end() - 5));
    }
}

// Status bytes carry noise on the lines the probes do not look at.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectHardware,
    ::testing::Values(
        DetectCase{"unidirectional", {0x87, 0x08}, {}, BoardMode::unidirectional, false},
        // The echo was high already after the load of 0: not this board.
        DetectCase{"uni_echo_stuck_high_then_bi",
                   {0x08, 0x00, 0x10},
                   {0xFF},
                   BoardMode::bidirectional,
                   true},
        DetectCase{"uni_echo_stuck_low_then_bi",
                   {0x00, 0x00, 0x00, 0x10},
                   {0xFF},
                   BoardMode::bidirectional,
                   true},
        DetectCase{"bidirectional", {0xFF, 0xEF, 0x17}, {0xFF}, BoardMode::bidirectional, true},
        DetectCase{"wrong_hardware", {0x08, 0x00, 0x10}, {0x00}, BoardMode::wrong_hardware, true},
        // Latch 7 bit 2 echo high while latch 7 is 0: stop at once.
        DetectCase{"bi_echo_stuck_high", {0x08, 0x10}, {}, BoardMode::none, false},
        // The echo stays low after latch 7 = 4; the probe still runs.
        DetectCase{"bi_echo_stuck_low_data_ff", {0x08, 0x00, 0x00}, {0xFF}, BoardMode::none, true},
        DetectCase{"bi_echo_stuck_low_data_00", {0x08, 0x00, 0x00}, {0x00}, BoardMode::none, true},
        DetectCase{"data_neither_ff_nor_00", {0x08, 0x00, 0x10}, {0x7F}, BoardMode::none, true},
        DetectCase{"floating_lines", {0x7F, 0x7F}, {}, BoardMode::none, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DetectHardware, UnidirectionalProbeBytes) {
    RecordingPort port;
    port.status_answers = {0x00, 0x08};
    Programmer p(port, Protocol::exact);
    ASSERT_TRUE(p.unidirectional_wiring().answers());
    EXPECT_EQ(port.log, test::accesses("C 00, D 07, C 0C, D 04, C 0B, D 05, D 07, R S 00, "
                                       "D 07, C 0C, D 04, C 03, D 05, D 07, R S 08, "
                                       "D 07, C 0C, D 04, C 03, D 05, D 07"));
}

TEST(DetectHardware, UnidirectionalProbeSkipsTheSecondLoadWhenTheEchoIsAlreadyHigh) {
    RecordingPort port;
    port.status_answers = {0x08};
    Programmer p(port, Protocol::exact);
    EXPECT_FALSE(p.unidirectional_wiring().answers());
    // The load of 0, the reading, and the closing load of 8: no load in between.
    EXPECT_EQ(port.log.size(), 1u + 6u + 1u + 6u);
    EXPECT_EQ(test::register_ops(port.log), (std::vector<test::RegisterOp>{{3, 1, 0}, {3, 1, 8}}));
}

TEST(DetectHardware, BidirectionalProbeBytes) {
    RecordingPort port;
    port.data_answers = {0xFF};
    Programmer p(port, Protocol::exact);
    EXPECT_EQ(p.probe_bidirectional(), 0xFF);
    EXPECT_EQ(port.log, test::accesses("C 03, C 07, C 0F, C 09, C 01, D 00, C 23, R D FF, "
                                       "C 03, C 07, C 0F, C 08, C 00"));
}

} // namespace
} // namespace tarvello
