// read_byte, write_byte and program_byte: the verify loop, over-programming,
// the per-type pulse values and /PGM handling, and the end-of-pulse time-out.
#include "protocol/programmer.h"
#include "tests/protocol/recording_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <tuple>

namespace tarvello {
namespace {

using test::loads_of_latch;
using test::RecordingPort;
using test::register_ops;
using test::RegisterOp;

// The control byte a unidirectional board leaves for a nibble: the lines
// read back as (byte & 0x0F) ^ 0x0B. Upper bits are noise the program must
// ignore.
std::uint8_t nibble_answer(int nibble) {
    return static_cast<std::uint8_t>(0xE0 | (nibble ^ 0x0B));
}

// A port whose chip reads back the given bytes, one per read_byte, then the
// last one for ever; the acknowledge line is always high.
void script_read_backs(RecordingPort& port, bool uni, const std::vector<int>& bytes) {
    auto queue = std::make_shared<std::deque<int>>(bytes.begin(), bytes.end());
    auto next = [queue] {
        const int v = queue->front();
        if (queue->size() > 1) {
            queue->pop_front();
        }
        return v;
    };
    if (uni) {
        auto pending = std::make_shared<std::deque<int>>();
        port.control_fallback = [next, pending] {
            if (pending->empty()) {
                const int b = next();
                pending->push_back(b & 0x0F);
                return nibble_answer(b >> 4);
            }
            const int low = pending->front();
            pending->pop_front();
            return nibble_answer(low);
        };
    } else {
        port.data_fallback = [next] { return static_cast<std::uint8_t>(next()); };
    }
}

struct VerifyCase {
    const char* name;
    int value;
    std::vector<int> read_backs;
    std::size_t pulses;
    bool result;
};

class ProgramByte : public ::testing::TestWithParam<std::tuple<VerifyCase, bool>> {};

TEST_P(ProgramByte, PulsesAndResult) {
    const auto& [c, uni] = GetParam();
    RecordingPort port;
    script_read_backs(port, uni, c.read_backs);
    Programmer p(port, Protocol::exact);
    p.board_mode = uni ? BoardMode::unidirectional : BoardMode::bidirectional;
    p.chip_type = ChipType::eprom_27512;
    EXPECT_EQ(p.program_byte(static_cast<std::uint8_t>(c.value)), c.result);
    // The board acknowledges at the first status read, so one read per pulse.
    EXPECT_EQ(port.count("R S"), c.pulses);
    // Reads happen only during the tries, none during over-programming.
    const std::size_t tries = c.result ? c.pulses / 3 : c.pulses;
    EXPECT_EQ(port.count(uni ? "R C" : "R D"), uni ? 2 * tries : tries);
}

std::vector<int> above_then(int above, int times, int then) {
    std::vector<int> v(static_cast<std::size_t>(times), above);
    v.push_back(then);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramByte,
    ::testing::Combine(
        ::testing::Values(VerifyCase{"first_try", 0x5A, {0x5A}, 3, true},
                          VerifyCase{"fifth_try", 0x5A, above_then(0xFF, 4, 0x5A), 15, true},
                          VerifyCase{"fiftieth_try", 0x00, above_then(0x01, 49, 0x00), 150, true},
                          // Below the value: more pulses cannot help.
                          VerifyCase{"below_value", 0x0F, {0x0E}, 1, false},
                          VerifyCase{"never_reaches", 0x00, {0x01}, 50, false},
                          VerifyCase{"ff_reads_ff", 0xFF, {0xFF}, 3, true},
                          VerifyCase{"ff_reads_fe", 0xFF, {0xFE}, 1, false},
                          // Falls from above to below without matching.
                          VerifyCase{"jumps_below", 0x80, {0xC0, 0xC0, 0x7F}, 3, false}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "_uni" : "_bi");
    });

TEST(ReadByte, UnidirectionalReadsHighNibbleThenLow) {
    RecordingPort port;
    port.control_answers = {nibble_answer(10), nibble_answer(5)};
    Programmer p(port, Protocol::exact);
    p.board_mode = BoardMode::unidirectional;
    EXPECT_EQ(p.read_byte(), 0xA5);

    // Read state, nibble of register 1 (C 0A), nibble of register 0 (C 0B),
    // idle state. Before each read all four control lines go high (C 04).
    EXPECT_EQ(port.log, test::accesses("D 07, C 05, D 04, C 07, D 05, D 07, "
                                       "D 05, C 0A, D 04, C 04, R C E1, D 05, D 07, "
                                       "D 05, C 0B, D 04, C 04, R C EE, D 05, D 07, "
                                       "D 07, C 01, D 04, C 08, D 05, D 07"));
}

TEST(ReadByte, BidirectionalEnablesTheChipBeforeTurningTheDataLinesToInput) {
    RecordingPort port;
    port.data_answers = {0x3C};
    Programmer p(port, Protocol::exact);
    EXPECT_EQ(p.read_byte(), 0x3C);
    EXPECT_EQ(port.log, test::accesses("C 03, C 07, C 0F, C 0B, C 03, C 23, R D 3C, "
                                       "C 03, C 07, C 0F, C 08, C 00"));
}

struct TypeCase {
    std::int32_t type;
    bool pgm_toggled; // the A14 line is /PGM on 2764 and 27128
    int uni_pulse;    // register 3 during the pulse
    int bi_pulse;     // latch 6 during the pulse
};

class WriteByteByType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(WriteByteByType, Unidirectional) {
    const auto& c = GetParam();
    RecordingPort port;
    script_read_backs(port, true, {0x5A});
    Programmer p(port, Protocol::exact);
    p.board_mode = BoardMode::unidirectional;
    p.chip_type = static_cast<ChipType>(c.type);
    ASSERT_TRUE(p.program_byte(0x5A));

    std::vector<RegisterOp> reg2;
    std::vector<int> reg3;
    for (const auto& op : register_ops(port.log)) {
        if (op.reg == 3) {
            reg3.push_back(op.value);
        } else if (op.reg == 2 && (op.value == 4 || op.value == 11)) {
            reg2.push_back(op);
        }
    }
    std::vector<int> pulses;
    std::vector<RegisterOp> pgm;
    for (int i = 0; i < 3; ++i) {
        pulses.insert(pulses.end(), {c.uni_pulse, 8});
        if (c.pgm_toggled) {
            pgm.insert(pgm.end(), {{2, 3, 11}, {2, 2, 4}});
        }
    }
    EXPECT_EQ(reg3, pulses);
    EXPECT_EQ(reg2, pgm);
}

TEST_P(WriteByteByType, Bidirectional) {
    const auto& c = GetParam();
    RecordingPort port;
    script_read_backs(port, false, {0x5A});
    Programmer p(port, Protocol::exact);
    p.chip_type = static_cast<ChipType>(c.type);
    p.a14_line = true;
    p.a15_line = true; // as set_address leaves them for 2764/27128
    ASSERT_TRUE(p.program_byte(0x5A));

    std::vector<int> pulses;
    std::vector<int> pgm;
    for (int i = 0; i < 3; ++i) {
        pulses.insert(pulses.end(), {c.bi_pulse, 0});
        if (c.pgm_toggled) {
            pgm.insert(pgm.end(), {2, 3});
        }
    }
    EXPECT_EQ(loads_of_latch(port.log, 6), pulses);
    EXPECT_EQ(loads_of_latch(port.log, 5), pgm);
    // Each pulse puts the byte on the data lines first.
    EXPECT_EQ(port.count("W D 5A"), 3u);
    EXPECT_TRUE(p.a14_line);
}

INSTANTIATE_TEST_SUITE_P(Types, WriteByteByType,
                         ::testing::Values(TypeCase{1, true, 13, 5}, TypeCase{2, true, 13, 5},
                                           TypeCase{4, false, 13, 5}, TypeCase{8, false, 14, 6}));

TEST(WriteByte, UnidirectionalPutsTheByteOnRegistersZeroAndOneThenSelectsProgramming) {
    RecordingPort port;
    Programmer p(port, Protocol::exact);
    p.board_mode = BoardMode::unidirectional;
    p.chip_type = ChipType::eprom_27512;
    ASSERT_TRUE(p.write_byte(0xC3));
    EXPECT_EQ(register_ops(port.log),
              (std::vector<RegisterOp>{
                  {0, 1, 3}, {1, 1, 12}, {2, 2, 1}, {2, 3, 13}, {3, 1, 14}, {3, 1, 8}, {2, 2, 3}}));
}

// A clock that moves on by `step` at every reading.
struct SteppingClock {
    std::shared_ptr<std::chrono::steady_clock::time_point> now =
        std::make_shared<std::chrono::steady_clock::time_point>();
    std::shared_ptr<int> readings = std::make_shared<int>(0);
    std::chrono::milliseconds step;
    Programmer::Clock clock() const {
        return [now = now, readings = readings, step = step] {
            ++*readings;
            *now += step;
            return *now;
        };
    }
};

TEST(PulseTimeOut, NoAcknowledgeEndsThePulseAndFailsTheByteAtOnce) {
    for (const bool uni : {false, true}) {
        RecordingPort port;
        port.status_fallback = [] { return std::uint8_t{0xBF}; }; // everything but 0x40
        Programmer p(port, Protocol::exact);
        p.board_mode = uni ? BoardMode::unidirectional : BoardMode::bidirectional;
        p.chip_type = ChipType::eprom_27512;
        SteppingClock clock{.step = std::chrono::milliseconds(100)};
        p.clock = clock.clock();

        EXPECT_FALSE(p.program_byte(0x00)) << "uni " << uni;
        // One try only, no read-back, no over-programming.
        EXPECT_EQ(port.count(uni ? "R C" : "R D"), 0u);
        if (uni) {
            std::vector<int> reg3;
            for (const auto& op : register_ops(port.log)) {
                if (op.reg == 3) {
                    reg3.push_back(op.value);
                }
            }
            EXPECT_EQ(reg3, (std::vector<int>{14, 8}));
        } else {
            EXPECT_EQ(loads_of_latch(port.log, 6), (std::vector<int>{6, 0}));
            EXPECT_EQ(loads_of_latch(port.log, 4).back(), 3) << "chip back to idle";
        }
        // It gave up about a second in (10 steps of 100 ms), and looked at the
        // clock far less often than at the status register.
        EXPECT_GE(*clock.readings, 10);
        EXPECT_LE(*clock.readings, 12);
        EXPECT_GT(port.count("R S"), 100u * static_cast<std::size_t>(*clock.readings - 1));
    }
}

TEST(PulseTimeOut, ALateAcknowledgeWithinTheTimeOutStillSucceeds) {
    RecordingPort port;
    auto polls = std::make_shared<int>(0);
    port.status_fallback = [polls] { return std::uint8_t(++*polls > 5000 ? 0x40 : 0x00); };
    Programmer p(port, Protocol::exact);
    SteppingClock clock{.step = std::chrono::milliseconds(1)};
    p.clock = clock.clock();
    EXPECT_TRUE(p.programming_pulse());
    EXPECT_EQ(port.count("R S"), 5001u);
}

TEST(PulseTimeOut, DuringOverProgrammingFailsTheByte) {
    RecordingPort port;
    script_read_backs(port, false, {0x5A});
    auto statuses = std::make_shared<int>(0);
    // The first pulse is acknowledged, then the board goes silent.
    port.status_fallback = [statuses] { return std::uint8_t(++*statuses == 1 ? 0x40 : 0x00); };
    Programmer p(port, Protocol::exact);
    p.chip_type = ChipType::eprom_27512;
    SteppingClock clock{.step = std::chrono::milliseconds(400)};
    p.clock = clock.clock();
    EXPECT_FALSE(p.program_byte(0x5A));
    EXPECT_EQ(loads_of_latch(port.log, 6), (std::vector<int>{6, 0, 6, 0}));
}

} // namespace
} // namespace tarvello
