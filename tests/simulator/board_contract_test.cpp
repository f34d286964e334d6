// The programmer over the simulated board: what the program sees of the
// board through the real protocol.
#include "protocol/programmer.h"
#include "simulator/simulated_board.h"
#include "tests/protocol_check.h"
#include "tests/simulator/board_wire.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace tarvello {
namespace {

using board_test::fill_pattern;
using board_test::pattern;

// Tests put a simulated chip in a simulated board, run a Programmer against it, and compare the
// programmer's answers with the board's own record of cells and pulses. Most go through Rig, which
// detects the board, sets the chip type, resets, and then offers reads and writes by address. When
// a Rig leaves its scope, its destructor checks the board for protocol violations, so every block
// that holds a Rig ends with that check as well. The detection test builds its boards without a
// Rig, because there the detection result is itself under test.
const char* mode_name(BoardMode mode) {
    return mode == BoardMode::unidirectional ? "unidirectional" : "bidirectional";
}

// A programmer over a board, detected and reset as at start-up.
struct Rig {
    SimulatedBoard board;
    // Declared after the board because it is built on a reference to it, and members are
    // constructed in order of declaration.
    Programmer programmer{board};

    // `selected` is the type the program is told the socket holds.
    Rig(BoardMode mode, ChipType chip, ChipType selected, std::uint32_t seed = 1)
        : board(mode, chip, seed) {
        // The detected mode and the selected type must both be in place before the reset, which
        // runs on a programmer already set up with them.
        programmer.board_mode = programmer.detect_hardware();
        programmer.chip_type = selected;
        programmer.reset_programmer();
    }
    Rig(BoardMode mode, ChipType chip) : Rig(mode, chip, chip) {}
    // Passes the type the programmer was told, which in the wrong-type tests is not the chip in
    // the socket. Both members are still alive while this body runs.
    ~Rig() { testing::expect_no_protocol_violations(board, programmer.chip_type); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    std::uint8_t read(std::int32_t address) {
        programmer.set_address(address);
        return programmer.read_byte();
    }
    bool program(std::int32_t address, std::uint8_t value) {
        programmer.set_address(address);
        return programmer.program_byte(value);
    }
};

// `mode` is how the board is wired and `expected` is what detection should report. They differ
// when a fault hides the wiring: a bidirectional board with unreadable data lines must come out as
// wrong_hardware.
struct DetectCase {
    const char* name;
    BoardMode mode;
    BoardFaults faults;
    BoardMode expected;
};

TEST(BoardContract, DetectionTellsTheBoardsApart) {
    BoardFaults unreadable;
    unreadable.data_lines_unreadable = true;
    BoardFaults none_high;
    none_high.no_board = true;
    // This copy and the one for none_ff carry no_board = true along, so only the floating status
    // differs. The 0x7F case leaves that field at its default.
    BoardFaults none_low = none_high;
    none_low.floating_status = 0x00;
    BoardFaults none_ff = none_high;
    none_ff.floating_status = 0xFF;
    const std::vector<DetectCase> cases = {
        {"unidirectional", BoardMode::unidirectional, {}, BoardMode::unidirectional},
        {"unidirectional on a port without input mode", BoardMode::unidirectional, unreadable,
         BoardMode::unidirectional},
        {"bidirectional", BoardMode::bidirectional, {}, BoardMode::bidirectional},
        {"wrong hardware", BoardMode::bidirectional, unreadable, BoardMode::wrong_hardware},
        {"no board, status 0x7F", BoardMode::bidirectional, none_high, BoardMode::none},
        {"no board, status 0x00", BoardMode::bidirectional, none_low, BoardMode::none},
        {"no board, status 0xFF", BoardMode::unidirectional, none_ff, BoardMode::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedBoard board(c.mode);
        // The faults have to be in place before detect_hardware runs, since its port accesses are
        // what they alter.
        board.faults = c.faults;
        Programmer programmer(board);
        EXPECT_EQ(programmer.detect_hardware(), c.expected);
    }
}

TEST(BoardContract, ProgrammedBytesReadBackInEveryModeAndType) {
    // Pairs such as 0x1FFF and 0x2000 sit on either side of a chip-size or address-line boundary.
    // Addresses beyond the chip are skipped below, so a 2764 tries three of them and a 27512 all
    // eleven.
    const std::vector<std::int32_t> addresses = {0x0000, 0x0001, 0x1FFF, 0x2000, 0x3FFF, 0x4000,
                                                 0x7FFF, 0x8000, 0xBFFF, 0xC000, 0xFFFF};
    for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
        for (const ChipType chip : {ChipType::eprom_2764, ChipType::eprom_27128,
                                    ChipType::eprom_27256, ChipType::eprom_27512}) {
            SCOPED_TRACE(::testing::Message()
                         << mode_name(mode) << " " << std::string(chip_name(chip)));
            Rig rig(mode, chip);
            for (const std::int32_t a : addresses) {
                if (a >= rig.board.chip_size())
                    continue;
                // An erased cell already reads 0xFF, so writing that value would prove nothing;
                // 0x00 takes its place. Address 1, for example, gives 0x9E and is used unchanged.
                const std::uint8_t value = pattern(a) == 0xFF ? 0x00 : pattern(a);
                // Counting starts afresh for each byte, so the totals below belong to this address
                // alone.
                rig.board.reset_counters();
                ASSERT_TRUE(rig.program(a, value)) << a;
                EXPECT_EQ(rig.board.chip_byte(a), value) << a;
                EXPECT_EQ(rig.read(a), value) << a;
                // Tries until it verifies, then twice as many again.
                EXPECT_EQ(rig.board.programming_pulses(a), 3 * rig.board.pulses_needed(a, value));
                // Together with the count above, this shows that every request became a real pulse
                // and none hit another cell. A cell that needs 2 pulses gets 2 until it verifies
                // and 4 more, so all three counters show 6.
                EXPECT_EQ(rig.board.programming_pulses(), rig.board.pulse_requests());
            }
        }
    }
}

TEST(BoardContract, WholeChipProgramsAndReadsBack) {
    // The fixed seed gives the same image on every run, and both modes are given that same image.
    std::mt19937 random(42);
    std::vector<std::uint8_t> image(65536);
    for (auto& b : image)
        b = static_cast<std::uint8_t>(random());
    for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
        SCOPED_TRACE(mode_name(mode));
        Rig rig(mode, ChipType::eprom_27512);
        for (std::int32_t a = 0; a < 65536; ++a)
            ASSERT_TRUE(rig.program(a, image[static_cast<std::size_t>(a)])) << a;
        // Reading starts only after the last write, so a write that landed on another address as
        // well would show up here.
        for (std::int32_t a = 0; a < 65536; ++a)
            ASSERT_EQ(rig.read(a), image[static_cast<std::size_t>(a)]) << a;
    }
}

TEST(BoardContract, WrongTypeSelectionBehavesAsTheHardware) {
    for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
        SCOPED_TRACE(mode_name(mode));
        {
            // A 27512 read as a 2764: both type lines high, so the top 8 KB.
            Rig rig(mode, ChipType::eprom_27512, ChipType::eprom_2764);
            fill_pattern(rig.board);
            // The two high lines add 0xC000 to the address, so reading 0x1FFF must return the
            // pattern of cell 0xDFFF.
            for (const std::int32_t a : {0x0000, 0x0ABC, 0x1FFF})
                EXPECT_EQ(rig.read(a), pattern(0xC000 + a)) << a;
            // ... and it cannot be programmed as one: Vpp goes to pin 1 (A15).
            rig.board.erase();
            // Writing 0x00 asks for every bit to be cleared, so even one programmed bit would make
            // the blank check fail. The erase above is needed because the pattern fill left the
            // cells written.
            EXPECT_FALSE(rig.program(0x0010, 0x00));
            EXPECT_TRUE(rig.board.is_blank());
        }
        {
            // A 2764 set up as a 27512: Vpp on pin 22 programs nothing.
            Rig rig(mode, ChipType::eprom_2764, ChipType::eprom_27512);
            EXPECT_FALSE(rig.program(0x0010, 0x00));
            EXPECT_TRUE(rig.board.is_blank());
            // The cell stays at 0xFF, from which 0x00 is still reachable, so the programmer keeps
            // trying until its limit of 50 requests.
            EXPECT_EQ(rig.board.pulse_requests(), 50u);
        }
        {
            // A 2764 read as a 27512 repeats every 8 KB.
            Rig rig(mode, ChipType::eprom_2764, ChipType::eprom_27512);
            fill_pattern(rig.board);
            // 0xE005 is 7 * 0x2000 + 5, and a 2764 does not see the upper part, which leaves cell
            // 5.
            EXPECT_EQ(rig.read(0xE005), pattern(0x0005));
        }
    }
}

TEST(BoardContract, ProgrammingFailuresEndTheByte) {
    for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
        SCOPED_TRACE(mode_name(mode));
        {
            // Already programmed below the value: one try, no way up.
            Rig rig(mode, ChipType::eprom_27512);
            // Programming only turns ones into zeros, and 0x55 needs ones this cell no longer has.
            // The count of 1 shows that this is found after a first pulse, not before it.
            rig.board.set_chip_byte(0x0100, 0x00);
            EXPECT_FALSE(rig.program(0x0100, 0x55));
            EXPECT_EQ(rig.board.pulse_requests(), 1u);
        }
        {
            Rig rig(mode, ChipType::eprom_27256);
            rig.board.set_stuck_cell(0x0200);
            EXPECT_FALSE(rig.program(0x0200, 0x12));
            EXPECT_EQ(rig.board.pulse_requests(), 50u);
            // A byte that used up its tries must leave the programmer able to write the next one.
            EXPECT_TRUE(rig.program(0x0201, 0x12));
        }
        {
            Rig rig(mode, ChipType::eprom_27512);
            rig.board.faults.no_acknowledge = true;
            // Shortened because the acknowledge will not come and the whole timeout is waited out.
            // A timeout ends the byte at once, hence a single request instead of 50.
            rig.programmer.pulse_timeout = std::chrono::milliseconds(20);
            EXPECT_FALSE(rig.program(0x0300, 0x12));
            EXPECT_EQ(rig.board.pulse_requests(), 1u);
        }
    }
}

TEST(BoardContract, UnstableCellReadsDifferThroughTheProtocol) {
    for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
        SCOPED_TRACE(mode_name(mode));
        Rig rig(mode, ChipType::eprom_27512);
        rig.board.set_unstable_cell(0x1234);
        bool differs = false;
        const std::uint8_t first = rig.read(0x1234);
        // One differing read among the eight is enough, as an unstable cell may repeat its value.
        // The erased neighbour must still read 0xFF, which shows that the fault stays with its
        // cell.
        for (int i = 0; i < 8; ++i)
            differs |= rig.read(0x1234) != first;
        EXPECT_TRUE(differs);
        EXPECT_EQ(rig.read(0x1235), 0xFF);
    }
}

} // namespace
} // namespace tarvello
