/*
 * Drives simulated boards in both modes through their data, control and status ports and checks
 * what ends up in the registers, latches, chip cells and counters. Most tests go through a Wire
 * bound to the board, which sends either raw port bytes or whole steps such as loading a register,
 * setting a latch or clocking in an address. Tests build their own boards, so no board state
 * passes from one test to the next. Within a test the order counts: the address goes over the data
 * lines before the byte to program does, the pins are set before the pulse is requested, and the
 * pulse is ended only after waiting for the acknowledge.
 */
#include "simulator/simulated_board.h"
#include "tests/simulator/board_wire.h"
#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarvello {
namespace {

using board_test::fill_pattern;
using board_test::pattern;
using board_test::Wire;

// --- unidirectional registers ------------------------------------------------

struct RegisterCase {
    // The name gives the call that the bytes stand for; it appears in the trace when a case fails.
    const char* name;
    int reg;
    // Value loaded before the sequence. The bit operations need one that their result depends on:
    // 0x3 with bit 3 set gives 0xB, and 0xF with only bits 0 to 2 kept gives 0x7.
    std::uint8_t before;
    std::vector<std::pair<char, std::uint8_t>> bytes;
    std::uint8_t after;
};

// The strobe is data bit 0, and a low bit 1 or bit 2 selects registers 0-3 or 4-7. The command is
// on the control lines when the strobe falls, the value when it rises. For load_register(3, 8), C
// 0C is level 0x7, a write (01) to register 3 (11), and C 03 is level 0x8. set_bits sends command
// 10 and clear_bits 11, whose value is the mask of bits to keep. Register 5 is number 1 in the
// second group, so its command is 0x5 with D 02.
TEST(UnidirectionalBoard, TakesTheRegisterByteSequences) {
    const std::vector<RegisterCase> cases = {
        {"load_register(3, 8)",
         3,
         0x0,
         {{'D', 0x07}, {'C', 0x0C}, {'D', 0x04}, {'C', 0x03}, {'D', 0x05}, {'D', 0x07}},
         0x8},
        {"set_bits(2, 8)",
         2,
         0x3,
         {{'D', 0x07}, {'C', 0x01}, {'D', 0x04}, {'C', 0x03}, {'D', 0x05}, {'D', 0x07}},
         0xB},
        {"clear_bits(2, 7)",
         2,
         0xF,
         {{'D', 0x07}, {'C', 0x05}, {'D', 0x04}, {'C', 0x0C}, {'D', 0x05}, {'D', 0x07}},
         0x7},
        {"load_register(5, 9)",
         5,
         0x0,
         {{'D', 0x07}, {'C', 0x0E}, {'D', 0x02}, {'C', 0x02}, {'D', 0x03}, {'D', 0x07}},
         0x9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new board per case, so the register with the same number in the other group still
        // holds its initial 0 when it is checked.
        SimulatedBoard board(BoardMode::unidirectional);
        Wire wire{board};
        wire.load(c.reg, c.before);
        for (const auto& [reg, value] : c.bytes)
            wire.send({{reg, value}});
        EXPECT_EQ(board.register_value(c.reg), c.after);
        // The same number in the other group is left alone.
        EXPECT_EQ(board.register_value(c.reg ^ 4), 0);
    }
}

// The idle data byte 0x07 holds the strobe and both group selects high. 0x06 lowers the strobe
// alone, so an edge occurs but no register group is addressed by it.
TEST(UnidirectionalBoard, IgnoresControlTrafficWithoutStrobeOrSelect) {
    SimulatedBoard board(BoardMode::unidirectional);
    Wire wire{board};
    wire.load(2, 0x5);
    // Control changes with the strobe high do nothing.
    wire.send({{'C', 0x05}, {'C', 0x0C}});
    // A strobe pulse with neither group selected does nothing.
    wire.send({{'D', 0x07}, {'C', 0x05}, {'D', 0x06}, {'C', 0x0C}, {'D', 0x07}});
    EXPECT_EQ(board.register_value(2), 0x5);
}

// Loading 7 sets the three lower bits and clears bit 3, so the last check fails if the status bit
// follows the register being nonzero instead of bit 3 alone.
TEST(UnidirectionalBoard, StatusEchoesBitThreeOfRegisterThree) {
    SimulatedBoard board(BoardMode::unidirectional);
    Wire wire{board};
    wire.load(3, 0);
    EXPECT_EQ(board.read_status() & 0x08, 0);
    wire.load(3, 8);
    EXPECT_EQ(board.read_status() & 0x08, 0x08);
    wire.load(3, 7);
    EXPECT_EQ(board.read_status() & 0x08, 0);
}

TEST(UnidirectionalBoard, ReadOperationPullsTheChipNibbleOntoTheControlLines) {
    SimulatedBoard board(BoardMode::unidirectional, ChipType::eprom_27512);
    board.set_chip_byte(0x1234, 0xA5);
    Wire wire{board};
    // Registers 4 to 7 hold the address from the lowest nibble up, so 4, 3, 2, 1 select cell
    // 0x1234.
    wire.load(4, 0x4);
    wire.load(5, 0x3);
    wire.load(6, 0x2);
    wire.load(7, 0x1);
    wire.load(2, 0x0); // read state, A14 and A15 lines low
    // Nibble 1 is the high half of the byte and nibble 0 the low half, so 0xA5 arrives as 0xA and
    // then 0x5.
    EXPECT_EQ(wire.nibble(1), 0xA);
    EXPECT_EQ(wire.nibble(0), 0x5);
    // Raw byte: lines where the chip has a 0 are pulled low from the 0x04
    // written (all high): nibble 0x5 gives levels 0101, raw (0x5 ^ 0x0B).
    EXPECT_EQ(wire.nibble_raw(0), 0x0E);
    // The board can only pull lines low: without the all-high write first,
    // the lines still carry the command (register 1, levels 0001) and the
    // nibble 0xA cannot show.
    wire.send({{'D', 0x05}, {'C', 0x01 ^ 0x0B}, {'D', 0x04}});
    // A line is high only if both the port and the board leave it high: command levels 0001 and
    // nibble 1010 have no high line in common, so the result is 0.
    EXPECT_EQ((board.read_control() & 0x0F) ^ 0x0B, 0x0);
    wire.send({{'D', 0x05}, {'D', 0x07}});
    // Outside a read, the control register reads back what was written.
    board.write_control(0x04);
    // The two data writes before this raised the strobe and deselected the group, which ends the
    // read. Without them the board could still be pulling lines low.
    EXPECT_EQ(board.read_control(), 0x04);
}

// Register 2 puts /OE and /CE (bits 0, 1) in the read state before a
// nibble read. With /OE high the board drives registers 0 and 1 onto the
// data lines, so whatever the chip select, a read sees the board's own byte:
// a protocol fault the board counts. A deselected chip with /OE low leaves
// the lines to the pull-ups, as a probe may read them.
TEST(UnidirectionalBoard, ANibbleReadWithOutputEnableHighIsAViolation) {
    // Bit 0 of the register value decides the outcome. 0xC and 0xE have it low and pass, even
    // though 0xE deselects the chip; 0xD and 0xF have it high and are counted.
    struct Case {
        int chip_control; // register 2; pin 27 (/PGM of the 2764) and pin 1 high
        bool violation;
    };
    for (const Case& c : {Case{0xC, false}, Case{0xD, true}, Case{0xF, true}, Case{0xE, false}}) {
        SCOPED_TRACE(c.chip_control);
        SimulatedBoard board(BoardMode::unidirectional, ChipType::eprom_2764);
        Wire wire{board};
        wire.load(2, c.chip_control);
        wire.nibble(0);
        EXPECT_EQ(board.protocol_violations() > 0, c.violation);
    }
}

// --- bidirectional latches ---------------------------------------------------

TEST(BidirectionalBoard, TakesTheLatchByteSequences) {
    // Covers the four latches with values 0 to 6, on a new board each time, so a value left by an
    // earlier round cannot make a later one pass.
    for (int n = 4; n <= 7; ++n) {
        for (int v = 0; v <= 6; ++v) {
            SCOPED_TRACE(::testing::Message() << "latch " << n << " value " << v);
            SimulatedBoard board(BoardMode::bidirectional);
            Wire{board}.latch(n, v);
            EXPECT_EQ(board.latch_value(n), v);
        }
    }
}

TEST(BidirectionalBoard, WriteLatchEightLeavesLatchSevenAtZero) {
    SimulatedBoard board(BoardMode::bidirectional);
    Wire wire{board};
    wire.latch(7, 4);
    ASSERT_EQ(board.read_status() & 0x10, 0x10);
    // select_latch(7), write_latch(8): C 03 raises line 3 with lines 0-2 low.
    wire.send({{'C', 0x03}, {'C', 0x04}, {'C', 0x0C}, {'C', 0x03}, {'C', 0x1B}});
    EXPECT_EQ(board.latch_value(7), 0);
    EXPECT_EQ(board.read_status() & 0x10, 0);
}

// Bit 0 of latch 7 opens the latch for the low address byte and bit 1 the one for the high byte;
// writing 4 closes both and keeps bit 2 set. First 5 then 4 stores 0xFF. In the raw bytes, levels
// 1111 then 0111 select latch 7, 0110 then 1110 write 6, and the second round writes 4 in the same
// way. The result is 0xBF above 0xFF.
TEST(BidirectionalBoard, ClocksTheDataLinesIntoTheAddressLatches) {
    SimulatedBoard board(BoardMode::bidirectional);
    Wire wire{board};
    wire.send({{'D', 0xFF}});
    wire.latch(7, 5);
    wire.latch(7, 4);
    // clock_address_latch(2) with 0xBF on the data lines.
    wire.send({{'D', 0xBF},
               {'C', 0x03},
               {'C', 0x04},
               {'C', 0x0C},
               {'C', 0x0D},
               {'C', 0x05},
               {'C', 0x03},
               {'C', 0x04},
               {'C', 0x0C},
               {'C', 0x0F},
               {'C', 0x07}});
    EXPECT_EQ(board.board_address(), 0xBFFF);
    // Closed latches ignore later data.
    wire.send({{'D', 0x12}});
    EXPECT_EQ(board.board_address(), 0xBFFF);
}

TEST(BidirectionalBoard, StatusEchoesBitTwoOfLatchSeven) {
    SimulatedBoard board(BoardMode::bidirectional);
    Wire wire{board};
    wire.latch(7, 0);
    EXPECT_EQ(board.read_status() & 0x10, 0);
    wire.latch(7, 4);
    EXPECT_EQ(board.read_status() & 0x10, 0x10);
}

// When the chip is not driving, the data lines read 0xFF from the pull-ups. The cell therefore
// holds 0x5A, which cannot be mistaken for an idle bus.
TEST(BidirectionalBoard, DataLinesShowTheChipOnlyWhileItsOutputsAreEnabled) {
    SimulatedBoard board(BoardMode::bidirectional, ChipType::eprom_27512);
    board.set_chip_byte(0x0123, 0x5A);
    Wire wire{board};
    wire.latch(5, 0);
    wire.bi_address(0x0123);
    struct Case {
        int chip_control;
        std::uint8_t expected;
    };
    // Latch 4: bit 0 /OE, bit 1 /CE. Only 0 lets the chip drive the bus.
    for (const Case c : {Case{0, 0x5A}, Case{1, 0xFF}, Case{2, 0xFF}, Case{3, 0xFF}}) {
        SCOPED_TRACE(c.chip_control);
        EXPECT_EQ(wire.bi_read(c.chip_control), c.expected);
    }
    // With the data lines as outputs, the port reads its own value.
    wire.latch(4, 0);
    // Latch 4 is 0 as in the first case, where the chip's 0x5A was read, so getting 0x33 back
    // shows that the port's own output is what counts here.
    board.write_data(0x33);
    EXPECT_EQ(board.read_data(), 0x33);
}

// --- acknowledge -------------------------------------------------------------

TEST(Acknowledge, RisesOnAPulseRequestAndFallsWhenItEnds) {
    for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
        SCOPED_TRACE(mode == BoardMode::unidirectional ? "uni" : "bi");
        SimulatedBoard board(mode);
        // With length 3 the first two status reads after the request show bit 6 low and the third
        // shows it high. The checks below depend on that number of reads, so a status read added
        // between them can move the edge.
        board.pulse_timing.length = 3;
        Wire wire{board};
        // Both values request a pulse with the voltage on pin 1: latch 6 takes 5 (101), and
        // register 3 takes 13 (1101), the same three bits plus bit 3, the one echoed in the
        // status. Ending the pulse with 8 keeps that bit set.
        auto pulse = [&](bool on) {
            if (mode == BoardMode::unidirectional)
                wire.load(3, on ? 13 : 8);
            else
                wire.latch(6, on ? 5 : 0);
        };
        EXPECT_EQ(board.read_status() & 0x40, 0);
        pulse(true);
        EXPECT_EQ(board.read_status() & 0x40, 0);
        EXPECT_EQ(board.read_status() & 0x40, 0);
        EXPECT_EQ(board.read_status() & 0x40, 0x40);
        // The acknowledge stays up for as long as the request does; it drops on the first read
        // after the request is taken away.
        EXPECT_EQ(board.read_status() & 0x40, 0x40);
        pulse(false);
        EXPECT_EQ(board.read_status() & 0x40, 0);
        // Polling the status does not count as a new request.
        EXPECT_EQ(board.pulse_requests(), 1u);
    }
}

// --- the socket --------------------------------------------------------------

struct ReadCase {
    ChipType chip;
    int lines; // latch 5: bit 0 pin 27, bit 1 pin 1
    std::uint16_t board_address;
    std::int32_t cell;
};

TEST(Socket, AddressLinesFollowTheChipType) {
    const std::vector<ReadCase> cases = {
        {ChipType::eprom_27512, 3, 0x0000, 0xC000}, // both type lines high
        {ChipType::eprom_27512, 3, 0x1FFF, 0xDFFF},
        {ChipType::eprom_27512, 0, 0x0000, 0x0000},
        {ChipType::eprom_27512, 1, 0x0000, 0x4000},
        {ChipType::eprom_27512, 2, 0x3FFF, 0xBFFF},
        {ChipType::eprom_27512, 0, 0xC123, 0x0123}, // board bits 14, 15 reach no pin
        {ChipType::eprom_27256, 3, 0x0123, 0x4123},
        {ChipType::eprom_27256, 2, 0x0123, 0x0123},
        {ChipType::eprom_27256, 1, 0x0123, 0x4123}, // pin 1 is Vpp, not A15
        {ChipType::eprom_27128, 1, 0x3FFF, 0x3FFF}, // /PGM high to read
        {ChipType::eprom_27128, 3, 0xC001, 0x0001},
        {ChipType::eprom_2764, 3, 0x3FFF, 0x1FFF}, // pin 26 not connected
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::string(chip_name(c.chip)) << " lines " << c.lines
                                          << " address " << c.board_address);
        SimulatedBoard board(BoardMode::bidirectional, c.chip);
        // Fills the chip with bytes derived from the cell address, so the byte read back shows
        // which cell the pins selected.
        fill_pattern(board);
        Wire wire{board};
        wire.latch(5, c.lines);
        wire.bi_address(c.board_address);
        EXPECT_EQ(wire.bi_read(), pattern(c.cell));
    }
}

// One pulse attempt: the pin states, whether the cell must change, and part of the message
// expected when the board refuses.
struct ProgramCase {
    const char* name;
    ChipType chip;
    int chip_control; // latch 4: bit 0 /OE, bit 1 /CE
    int lines;        // latch 5: bit 0 pin 27, bit 1 pin 1
    int pulse;        // latch 6: bit 0 Vpp pin 1, bit 1 Vpp pin 22, bit 2 request
    bool programs;
    std::int32_t cell;   // the cell the pins select
    const char* refusal; // the violation a pulse in this state is logged with; null: none
};

TEST(Socket, ProgramsOnlyWithTheRightVoltagesAndPins) {
    const std::vector<ProgramCase> cases = {
        {"2764: Vpp pin 1, /PGM low", ChipType::eprom_2764, 1, 2, 5, true, 0x0100, nullptr},
        {"2764: /PGM high", ChipType::eprom_2764, 1, 3, 5, false, 0x0100, "/PGM (pin 27) high"},
        {"2764: Vpp on pin 22 (27512 setting)", ChipType::eprom_2764, 1, 0, 6, false, 0x0100,
         "no programming voltage on pin 1"},
        {"2764: /OE low", ChipType::eprom_2764, 0, 2, 5, false, 0x0100, "output enable low"},
        {"2764: /CE high", ChipType::eprom_2764, 3, 2, 5, false, 0x0100, "chip enable high"},
        {"2764: no voltage at all", ChipType::eprom_2764, 1, 2, 4, false, 0x0100,
         "no programming voltage"},
        {"27128: Vpp pin 1, /PGM low", ChipType::eprom_27128, 1, 2, 5, true, 0x0100, nullptr},
        {"27128: Vpp on pin 22 as well", ChipType::eprom_27128, 1, 2, 7, false, 0x0100, "pin 22"},
        {"27256: Vpp pin 1, A14 high", ChipType::eprom_27256, 1, 3, 5, true, 0x4100, nullptr},
        {"27256: pin 27 is A14, either level", ChipType::eprom_27256, 1, 1, 5, true, 0x4100,
         nullptr},
        {"27256: Vpp on pin 22", ChipType::eprom_27256, 1, 1, 6, false, 0x4100,
         "no programming voltage on pin 1"},
        {"27256: /OE low", ChipType::eprom_27256, 0, 0, 5, false, 0x0100, "output enable low"},
        {"27512: Vpp pin 22", ChipType::eprom_27512, 1, 2, 6, true, 0x8100, nullptr},
        {"27512: Vpp pin 1 (2764 setting)", ChipType::eprom_27512, 1, 2, 5, false, 0x8100,
         "no programming voltage on pin 22"},
        {"27512: /OE driver low under Vpp", ChipType::eprom_27512, 0, 0, 6, false, 0x0100,
         "output enable low"},
        {"27512: Vpp on both pins", ChipType::eprom_27512, 1, 0, 7, false, 0x8100, "pin 1"},
        // Without a request there is no pulse to be wrong.
        {"27512: no pulse request", ChipType::eprom_27512, 1, 2, 2, false, 0x8100, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedBoard board(BoardMode::bidirectional, c.chip);
        // With at most one pulse per cell, a single good pulse must finish the byte, so a cell
        // that is not 0x3C afterwards was refused and not just partly programmed.
        board.set_max_pulses(1);
        Wire wire{board};
        // The address is clocked in over the data lines, so this must come before the byte to
        // program is put on them.
        wire.bi_address(0x0100);
        wire.latch(5, c.lines);
        board.write_data(0x3C);
        wire.latch(4, c.chip_control);
        wire.latch(6, c.pulse);
        // Waits before the request is dropped, so the pulse can complete. The result is not
        // checked because one case makes no request and gets no acknowledge.
        wire.wait_acknowledge();
        wire.latch(6, 0);
        EXPECT_EQ(board.chip_byte(c.cell), c.programs ? 0x3C : 0xFF);
        EXPECT_EQ(board.programming_pulses(c.cell), c.programs ? 1u : 0u);
        // Looks at the whole chip: a refused pulse must not change some other cell either.
        EXPECT_EQ(board.is_blank(), !c.programs);
        // Stops here on a wrong count, because the log entry read next must exist.
        ASSERT_EQ(board.protocol_violations(), c.refusal ? 1u : 0u);
        if (c.refusal) {
            EXPECT_NE(board.violation_log().at(0).find(c.refusal), std::string::npos)
                << board.violation_log().at(0);
        }
    }
}

TEST(Socket, UnidirectionalBoardProgramsFromRegistersZeroAndOne) {
    SimulatedBoard board(BoardMode::unidirectional, ChipType::eprom_27512);
    board.set_max_pulses(1);
    Wire wire{board};
    // Registers 5 and 6 are not loaded and still hold their initial 0, so registers 4 to 7 give
    // the address 0x0007. The data byte is register 1 above register 0, here 0xC5.
    wire.load(4, 0x7);
    wire.load(7, 0x0);
    wire.load(0, 0x5);
    wire.load(1, 0xC);
    wire.load(2, 0x1); // /OE high, /CE low, A14 and A15 low
    wire.load(3, 14);  // Vpp on pin 22, pulse
    EXPECT_TRUE(wire.wait_acknowledge());
    wire.load(3, 8);
    EXPECT_EQ(board.chip_byte(0x0007), 0xC5);
}

// --- programming -------------------------------------------------------------

// A bi board with a 27512 at `cell` (A14, A15 low), ready to pulse.
struct PulseFixture {
    // Declared before the wire because members are initialised in this order and the wire is built
    // on the board. The fixed seed 7 makes the pulse counts repeat from run to run.
    SimulatedBoard board{BoardMode::bidirectional, ChipType::eprom_27512, 7};
    Wire wire{board};
    // Cells must be below 0x4000, since A14 and A15 come from latch 5, which is 0. Latch 4 at 1
    // puts /OE high and /CE low, the state a 27512 needs for programming.
    explicit PulseFixture(std::uint16_t cell) {
        wire.latch(5, 0);
        wire.bi_address(cell);
        wire.latch(4, 1);
    }
    // One full pulse: data first, then 6 (110) for the voltage on pin 22 plus the request, then 0
    // once the wait is over. The address latches keep their value, so repeated calls hit the same
    // cell.
    void pulse(std::uint8_t data) {
        board.write_data(data);
        wire.latch(6, 6);
        wire.wait_acknowledge();
        wire.latch(6, 0);
    }
};

// A pulse can only clear bits, so the result is the old byte AND the new one: 0x0F with 0xF0 gives
// 0x00, and a later 0xFF cannot bring any bit back.
TEST(Programming, OnlyTurnsBitsFromOneToZero) {
    PulseFixture f(0x0010);
    f.board.set_max_pulses(1);
    f.board.set_chip_byte(0x0010, 0x0F);
    f.pulse(0xF0);
    EXPECT_EQ(f.board.chip_byte(0x0010), 0x00);
    f.pulse(0xFF);
    EXPECT_EQ(f.board.chip_byte(0x0010), 0x00);
}

// Checks that pulses_needed predicts the real course: the byte must differ from the target after
// every pulse before that count and equal it exactly at the count. Each cell gets a new fixture
// with the same seed and an erased chip.
TEST(Programming, CellsTakeAVaryingNumberOfPulsesPartway) {
    std::set<std::uint32_t> counts;
    for (std::uint16_t cell = 0; cell < 64; ++cell) {
        PulseFixture f(cell);
        const std::uint8_t target = 0x00;
        const std::uint32_t needed = f.board.pulses_needed(cell, target);
        ASSERT_GE(needed, 1u);
        ASSERT_LE(needed, 20u);
        counts.insert(needed);
        std::uint8_t last = 0xFF;
        for (std::uint32_t i = 1; i <= needed; ++i) {
            f.pulse(target);
            const std::uint8_t now = f.board.chip_byte(cell);
            // Bits only go away, and the target's bits always remain.
            EXPECT_EQ(now & ~last, 0);
            EXPECT_EQ(now & target, target);
            EXPECT_EQ(now == target, i == needed) << "cell " << cell << " pulse " << i;
            last = now;
        }
    }
    EXPECT_GT(counts.size(), 5u) << "cells should differ in how many pulses they need";
}

TEST(Programming, PulseCountsFollowTheSeed) {
    SimulatedBoard a(BoardMode::bidirectional, ChipType::eprom_27512, 1);
    SimulatedBoard b(BoardMode::bidirectional, ChipType::eprom_27512, 1);
    SimulatedBoard c(BoardMode::bidirectional, ChipType::eprom_27512, 2);
    // Two seeds may agree on single cells, so one difference among the 256 is enough. Equal seeds
    // must agree on all of them.
    bool differs = false;
    for (std::int32_t cell = 0; cell < 256; ++cell) {
        EXPECT_EQ(a.pulses_needed(cell, 0x00), b.pulses_needed(cell, 0x00));
        differs |= a.pulses_needed(cell, 0x00) != c.pulses_needed(cell, 0x00);
    }
    EXPECT_TRUE(differs);
}

// --- faults ------------------------------------------------------------------

TEST(Faults, UnstableCellReadsVaryAndOthersDoNot) {
    SimulatedBoard board(BoardMode::bidirectional, ChipType::eprom_27512);
    board.set_chip_byte(0x0042, 0x42);
    board.set_unstable_cell(0x0042);
    Wire wire{board};
    wire.latch(5, 0);
    std::set<std::uint8_t> seen;
    wire.bi_address(0x0042);
    for (int i = 0; i < 16; ++i)
        seen.insert(wire.bi_read());
    EXPECT_GT(seen.size(), 1u);
    wire.bi_address(0x0043);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(wire.bi_read(), 0xFF);
}

TEST(Faults, StuckCellTakesPulsesButNeverChanges) {
    PulseFixture f(0x0020);
    f.board.set_stuck_cell(0x0020);
    // 30 is more than the 20 pulses that the test of varying counts allows a cell, so the
    // unchanged byte means stuck and not slow. The pulses are still counted although they have no
    // effect.
    for (int i = 0; i < 30; ++i)
        f.pulse(0x00);
    EXPECT_EQ(f.board.chip_byte(0x0020), 0xFF);
    EXPECT_EQ(f.board.programming_pulses(0x0020), 30u);
}

TEST(Faults, NoAcknowledgeKeepsStatusBitLow) {
    SimulatedBoard board(BoardMode::bidirectional);
    board.faults.no_acknowledge = true;
    Wire wire{board};
    wire.latch(6, 5);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(board.read_status() & 0x40, 0);
}

// The read is made with /CE high, where working data lines would show 0xFF. Two different values
// are used so that no constant result can pass.
TEST(Faults, UnreadableDataLinesReturnTheLastWrittenValue) {
    SimulatedBoard board(BoardMode::bidirectional);
    board.faults.data_lines_unreadable = true;
    Wire wire{board};
    for (const std::uint8_t v : {std::uint8_t{0x00}, std::uint8_t{0x5A}}) {
        board.write_data(v);
        EXPECT_EQ(wire.bi_read(2), v);
    }
}

// On a present board, latch 7 at 4 would raise status bit 4 and latch 6 at 5 would start a pulse.
// Here the status must stay at the floating value, whichever it is, and neither write may leave a
// trace.
TEST(Faults, NoBoardFloatsTheStatusAndTakesNothing) {
    for (const std::uint8_t floating :
         {std::uint8_t{0x7F}, std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
        SimulatedBoard board(BoardMode::bidirectional);
        board.faults.no_board = true;
        board.faults.floating_status = floating;
        Wire wire{board};
        wire.latch(7, 4);
        wire.latch(6, 5);
        EXPECT_EQ(board.read_status(), floating);
        EXPECT_EQ(board.latch_value(7), 0);
        EXPECT_EQ(board.pulse_requests(), 0u);
        EXPECT_EQ(wire.bi_read(0), 0xFF);
    }
}

// --- the blank check -----------------------------------------------------------

// Every "the chip is still blank" assertion of the suite rests on this: one
// cell with a single programmed bit, at either end of the chip or between,
// is enough to make the chip not blank.
TEST(BlankCheck, OnlyAChipWithEveryCellErasedIsBlank) {
    struct Case {
        ChipType chip;
        std::int32_t address;
        std::uint8_t value;
    };
    // 8191 and 65535 are the last cells of their chips, and 0x2000 is the first cell beyond the
    // size of a 2764, so a check that covers too few cells fails. The values 0xFE, 0x7F and 0xEF
    // each clear a single bit: 0, 7 and 4.
    const Case cases[] = {
        {ChipType::eprom_2764, 0, 0x00},
        {ChipType::eprom_2764, 8191, 0xFE},
        {ChipType::eprom_27128, 0x2000, 0x7F},
        {ChipType::eprom_27512, 65535, 0xEF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << chip_name(c.chip) << " cell " << c.address);
        SimulatedBoard board(BoardMode::bidirectional, c.chip);
        EXPECT_TRUE(board.is_blank());
        board.set_chip_byte(c.address, c.value);
        EXPECT_FALSE(board.is_blank());
        board.erase();
        EXPECT_TRUE(board.is_blank());
    }
}

// --- image files -------------------------------------------------------------

class ImageFile : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with paths in a
    // folder that was not created.
    void SetUp() override { ASSERT_FALSE(folder_.path().empty()) << "mkdtemp failed"; }
    std::string path(const char* name) const { return folder_.file(name); }
    // The stream is closed when the function returns, so the bytes are in the file before a test
    // loads it.
    void write_file(const std::string& p, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // GoogleTest makes a new fixture object for each test, so tests do not share this folder or
    // find each other's files.
    tarvello::testing::TempFolder folder_{"tarvello-board"};
};

TEST_F(ImageFile, ChipSizeFileLoadsWhole) {
    const std::string p = path("chip.bin");
    std::vector<std::uint8_t> bytes(32768);
    for (std::int32_t a = 0; a < 32768; ++a)
        bytes[static_cast<std::size_t>(a)] = pattern(a);
    write_file(p, bytes);
    SimulatedBoard board(BoardMode::bidirectional, ChipType::eprom_27256);
    // load_image returns an empty string on success and the error text otherwise, so a failed load
    // shows its reason here.
    ASSERT_EQ(board.load_image(p), "");
    for (std::int32_t a = 0; a < board.chip_size(); ++a)
        ASSERT_EQ(board.chip_byte(a), pattern(a)) << a;
}

TEST_F(ImageFile, ShortFileLeavesTheRestErased) {
    const std::string p = path("short.bin");
    write_file(p, {0x01, 0x02, 0x03});
    SimulatedBoard board(BoardMode::bidirectional, ChipType::eprom_2764);
    // Puts a programmed cell beyond the three bytes of the file. It must read 0xFF after the load,
    // which shows that the rest is erased and does not keep its old content.
    board.set_chip_byte(100, 0x00);
    ASSERT_EQ(board.load_image(p), "");
    EXPECT_EQ(board.chip_byte(0), 0x01);
    EXPECT_EQ(board.chip_byte(2), 0x03);
    EXPECT_EQ(board.chip_byte(3), 0xFF);
    EXPECT_EQ(board.chip_byte(100), 0xFF);
}

// The file is one byte longer than the 8192 of the chip. It holds only zeros, so a load that
// copied even the first byte before refusing would show in cell 0, and one that erased the chip
// first would lose the 0x55 in cell 5.
TEST_F(ImageFile, LongerFileIsRefusedAndTheChipKept) {
    const std::string p = path("long.bin");
    write_file(p, std::vector<std::uint8_t>(8193, 0x00));
    SimulatedBoard board(BoardMode::bidirectional, ChipType::eprom_2764);
    board.set_chip_byte(5, 0x55);
    const std::string error = board.load_image(p);
    EXPECT_NE(error.find("8192"), std::string::npos) << error;
    EXPECT_EQ(board.chip_byte(5), 0x55);
    EXPECT_EQ(board.chip_byte(0), 0xFF);
}

// The message must carry both the path as it was passed in and the system's text for the failure.
TEST_F(ImageFile, LoadErrorsNameTheFileAndTheReason) {
    SimulatedBoard board(BoardMode::bidirectional, ChipType::eprom_2764);
    const std::string missing = path("missing.bin");
    const std::string load_error = board.load_image(missing);
    EXPECT_NE(load_error.find(missing), std::string::npos) << load_error;
    EXPECT_NE(load_error.find("No such file or directory"), std::string::npos) << load_error;
}

} // namespace
} // namespace tarvello
