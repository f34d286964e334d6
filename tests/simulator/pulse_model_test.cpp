// The board's timed programming pulse, the read states in which the chip
// gives data, the protocol-violation count and the pin observer.
#include "protocol/programmer.h"
#include "simulator/simulated_board.h"
#include "tests/simulator/board_wire.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tarvello {
namespace {

using board_test::Wire;

// A bidirectional board with a 2764 at cell 0x0100, data 0x3C on the lines
// and every pin in the programming state, one latch-6 write from a pulse.
struct ReadyToPulse {
    SimulatedBoard board{BoardMode::bidirectional, ChipType::eprom_2764};
    Wire wire{board};
    ReadyToPulse() {
        board.set_max_pulses(1);
        wire.bi_address(0x0100);
        wire.latch(5, 2); // /PGM (pin 27) low, pin 1 high
        board.write_data(0x3C);
        wire.latch(4, 1); // /OE high, /CE low
    }
    void request() { wire.latch(6, 5); } // Vpp on pin 1 and the request
    void end() { wire.latch(6, 0); }
    bool programmed() const { return board.chip_byte(0x0100) == 0x3C; }
};

TEST(PulseTime, AcknowledgeRisesOnlyWhenThePulseHasRunItsLength) {
    struct Case {
        const char* name;
        PulseTiming::Unit unit;
        std::uint32_t length;
        int steps;
    };
    const Case cases[] = {
        {"status reads", PulseTiming::Unit::status_reads, 5, 5},
        {"port accesses", PulseTiming::Unit::port_accesses, 5, 5},
        {"microseconds", PulseTiming::Unit::microseconds, 1000, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadyToPulse f;
        auto now = std::chrono::steady_clock::time_point{};
        f.board.clock = [&now] { return now; };
        f.board.pulse_timing = {c.unit, c.length};
        f.request();
        // Each step is a status read; counted in port accesses, every access
        // is a step; timed, each step lets 250 us pass.
        for (int i = 1; i <= c.steps; ++i) {
            ASSERT_TRUE(f.board.pulse_running()) << "step " << i;
            ASSERT_FALSE(f.programmed()) << "step " << i;
            if (c.unit == PulseTiming::Unit::microseconds)
                now += std::chrono::microseconds(250);
            if (c.unit == PulseTiming::Unit::port_accesses && i % 2 == 0) {
                f.board.write_data(0x3C);
                continue;
            }
            if (c.unit == PulseTiming::Unit::status_reads)
                f.board.write_data(0x3C); // not a step
            EXPECT_EQ(f.board.read_status() & 0x40, i == c.steps ? 0x40 : 0) << "step " << i;
        }
        EXPECT_FALSE(f.board.pulse_running());
        EXPECT_TRUE(f.programmed());
        // The acknowledge stays up until the request falls, then goes.
        EXPECT_EQ(f.board.read_status() & 0x40, 0x40);
        f.end();
        EXPECT_EQ(f.board.read_status() & 0x40, 0);
        EXPECT_EQ(f.board.protocol_violations(), 0u);
    }
}

TEST(PulseTime, PinsMustHoldTheProgrammingStateForTheWholePulse) {
    struct Case {
        const char* name;
        std::function<void(ReadyToPulse&)> change;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"request falls before the end", [](ReadyToPulse& f) { f.end(); }, "cut short"},
        {"/PGM rises", [](ReadyToPulse& f) { f.wire.latch(5, 3); }, "/PGM (pin 27) high"},
        {"chip enable rises", [](ReadyToPulse& f) { f.wire.latch(4, 3); }, "chip enable high"},
        {"output enable falls", [](ReadyToPulse& f) { f.wire.latch(4, 0); }, "output enable low"},
        {"data changes", [](ReadyToPulse& f) { f.board.write_data(0x00); }, "data changed"},
        {"data lines turn to input", [](ReadyToPulse& f) { f.board.write_control(0x23); },
         "data changed"},
        // The low address byte is the data byte: the address changes first.
        {"address changes", [](ReadyToPulse& f) { f.wire.bi_address(0x013C); }, "address changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            ReadyToPulse f;
            f.request();
            f.board.read_status();
            c.change(f);
            f.wire.wait_acknowledge();
            f.end();
            EXPECT_TRUE(f.board.is_blank()) << "nothing programmed";
            EXPECT_EQ(f.board.programming_pulses(), 0u);
            ASSERT_EQ(f.board.protocol_violations(), 1u);
            EXPECT_NE(f.board.violation_log().at(0).find(c.reason), std::string::npos)
                << f.board.violation_log().at(0);
        }
        {
            // The same change once the acknowledge is up is the protocol's
            // business: the pulse is over and has programmed.
            ReadyToPulse f;
            f.request();
            ASSERT_TRUE(f.wire.wait_acknowledge());
            c.change(f);
            f.end();
            EXPECT_TRUE(f.programmed());
            EXPECT_EQ(f.board.protocol_violations(), 0u);
        }
    }
}

// --- reads -------------------------------------------------------------------

TEST(ChipReads, DataOnlyInTheReadStateElseFloatingLinesAndAViolation) {
    struct Case {
        const char* name;
        ChipType chip;
        int chip_control;
        int lines;
        int pulse;
        std::uint8_t expected;
        std::uint64_t violations;
    };
    // Cell 0x0100 of every chip holds 0x5A; pin 1 high makes it 0x8100 on a
    // 27512, which holds 0xA5.
    const Case cases[] = {
        {"2764 read state", ChipType::eprom_2764, 0, 3, 0, 0x5A, 0},
        {"2764 /PGM low", ChipType::eprom_2764, 0, 2, 0, 0xFF, 1},
        {"27128 Vpp on pin 1", ChipType::eprom_27128, 0, 3, 1, 0xFF, 1},
        {"27256 pin 27 is A14", ChipType::eprom_27256, 0, 2, 0, 0x5A, 0},
        {"27512 read state", ChipType::eprom_27512, 0, 2, 0, 0xA5, 0},
        {"27512 Vpp on pin 22", ChipType::eprom_27512, 0, 0, 2, 0xFF, 1},
        {"output enable high", ChipType::eprom_27512, 1, 0, 0, 0xFF, 1},
        // Deselected: the pull-ups, as the detection expects to see them.
        {"chip enable high", ChipType::eprom_27512, 2, 0, 0, 0xFF, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedBoard board(BoardMode::bidirectional, c.chip);
        board.set_chip_byte(0x0100, 0x5A);
        if (c.chip == ChipType::eprom_27512)
            board.set_chip_byte(0x8100, 0xA5);
        Wire wire{board};
        wire.bi_address(0x0100);
        wire.latch(5, c.lines);
        wire.latch(6, c.pulse);
        EXPECT_EQ(wire.bi_read(c.chip_control), c.expected);
        EXPECT_EQ(board.protocol_violations(), c.violations);
    }
}

TEST(ChipReads, UnidirectionalReadOfAChipNotInItsReadStateIsAViolation) {
    SimulatedBoard board(BoardMode::unidirectional, ChipType::eprom_2764);
    board.set_chip_byte(0, 0x5A);
    Wire wire{board};
    wire.load(2, 0x0C); // /OE and /CE low, /PGM and pin 1 high
    EXPECT_EQ(wire.nibble(0), 0xA);
    EXPECT_EQ(board.protocol_violations(), 0u);
    wire.load(2, 0x08); // /PGM low
    EXPECT_EQ(wire.nibble(0), 0xF);
    EXPECT_EQ(board.protocol_violations(), 1u);
}

// --- the observer ------------------------------------------------------------

// The protocol's own write and read of one byte, seen from the chip.
TEST(ChipObserver, SeesEveryPulseAndReadWithThePinsAtThatMoment) {
    for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
        for (const ChipType chip : all_chip_types) {
            SCOPED_TRACE(std::string(chip_name(chip)) +
                         (mode == BoardMode::unidirectional ? " uni" : " bi"));
            SimulatedBoard board(mode, chip);
            board.set_max_pulses(1);
            Programmer p(board);
            p.board_mode = p.detect_hardware();
            p.chip_type = chip;
            p.reset_programmer();
            std::vector<PinSnapshot> events;
            board.on_chip_event = [&](const PinSnapshot& s) { events.push_back(s); };
            const std::int32_t address = chip_size(chip) - 0x1234;
            p.set_address(address);
            ASSERT_TRUE(p.program_byte(0x42));
            EXPECT_EQ(board.protocol_violations(), 0u);

            // One pulse to program (one is enough), a read to verify, two
            // more pulses over-programming; a unidirectional read is two nibbles.
            const std::size_t reads = mode == BoardMode::unidirectional ? 2 : 1;
            ASSERT_EQ(events.size(), 6 + reads);
            const bool small = chip == ChipType::eprom_2764 || chip == ChipType::eprom_27128;
            for (std::size_t i = 0; i < events.size(); ++i) {
                SCOPED_TRACE(i);
                const PinSnapshot& e = events[i];
                EXPECT_EQ(e.mode, mode);
                EXPECT_EQ(e.chip, chip);
                EXPECT_EQ(e.cell, address);
                EXPECT_EQ(e.data, 0x42);
                EXPECT_TRUE(e.chip_enable_low);
                const bool is_read = i >= 2 && i < 2 + reads;
                const ChipEvent expected_event =
                    is_read ? ChipEvent::read
                            : ((i - (i >= 2 ? reads : 0)) % 2 == 0 ? ChipEvent::pulse_start
                                                                   : ChipEvent::pulse_end);
                EXPECT_EQ(e.event, expected_event);
                if (is_read) {
                    EXPECT_TRUE(e.output_enable_low);
                    EXPECT_FALSE(e.vpp_pin1 || e.vpp_pin22);
                    continue;
                }
                EXPECT_FALSE(e.output_enable_low);
                EXPECT_TRUE(e.pulse_request);
                EXPECT_EQ(e.vpp_pin22, chip == ChipType::eprom_27512);
                EXPECT_EQ(e.vpp_pin1, chip != ChipType::eprom_27512);
                if (small) {
                    EXPECT_FALSE(e.pin27_high) << "/PGM low";
                }
                EXPECT_EQ(e.programmed, e.event == ChipEvent::pulse_end);
            }
        }
    }
}

} // namespace
} // namespace tarvello
