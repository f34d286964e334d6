// The protocol against the simulated board: detection in every setting, and
// whole chips programmed and read back.
#include "protocol/programmer.h"
#include "simulator/simulated_board.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <vector>

namespace tarvello {
namespace {

// One row for DetectOnBoard: the wiring the simulated board is built with, two faults switched on
// before the Programmer sees it, and the mode detect_hardware must then return. Result differs
// from mode only in the rows that set a fault.
struct DetectBoardCase {
    const char* name;
    BoardMode mode;
    bool no_board;
    bool data_lines_unreadable;
    BoardMode result;
};

class DetectOnBoard : public ::testing::TestWithParam<DetectBoardCase> {};

TEST_P(DetectOnBoard, FindsWhatIsConnected) {
    const auto& c = GetParam();
    SimulatedBoard board(c.mode);
    board.faults.no_board = c.no_board;
    board.faults.data_lines_unreadable = c.data_lines_unreadable;
    Programmer p(board);
    EXPECT_EQ(p.detect_hardware(), c.result);
}

// The last argument turns each row's name into the test's suffix, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Settings, DetectOnBoard,
    ::testing::Values(
        DetectBoardCase{"unidirectional", BoardMode::unidirectional, false, false,
                        BoardMode::unidirectional},
        DetectBoardCase{"bidirectional", BoardMode::bidirectional, false, false,
                        BoardMode::bidirectional},
        DetectBoardCase{"wrong_hardware", BoardMode::bidirectional, false, true,
                        BoardMode::wrong_hardware},
        DetectBoardCase{"no_board", BoardMode::bidirectional, true, false, BoardMode::none},
        DetectBoardCase{"no_board_uni", BoardMode::unidirectional, true, false, BoardMode::none}),
    [](const auto& info) { return std::string(info.param.name); });

// The standard fixes the output of mt19937 for a given seed, so a failing address comes back on
// the next run. The cast keeps the low eight bits of each number.
std::vector<std::uint8_t> random_image(std::size_t size, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> image(size);
    for (auto& b : image) {
        b = static_cast<std::uint8_t>(gen());
    }
    return image;
}

// Start-up as the program does it: detect, then reset for the chip type.
Programmer started(SimulatedBoard& board, ChipType type) {
    Programmer p(board);
    p.board_mode = p.detect_hardware();
    p.chip_type = type;
    p.reset_programmer();
    return p;
}

// Programs the image from address 0; the first address that failed, or -1.
std::int32_t program_chip(Programmer& p, const std::vector<std::uint8_t>& image) {
    // A failure returns at once and skips the reset below, so the programmer is left as the failed
    // byte left it.
    for (std::int32_t a = 0; a < static_cast<std::int32_t>(image.size()); ++a) {
        p.set_address(a);
        if (!p.program_byte(image[static_cast<std::size_t>(a)])) {
            return a;
        }
    }
    p.reset_programmer();
    return -1;
}

std::vector<std::uint8_t> read_chip(Programmer& p, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    for (std::size_t a = 0; a < size; ++a) {
        p.set_address(static_cast<std::int32_t>(a));
        out[a] = p.read_byte();
    }
    p.reset_programmer();
    return out;
}

class WholeChip : public ::testing::TestWithParam<BoardMode> {};

TEST_P(WholeChip, A27512ImageProgramsAndReadsBackEqual) {
    SimulatedBoard board(GetParam(), ChipType::eprom_27512, 7);
    board.set_max_pulses(4); // the verify loop still loops, the test stays quick
    Programmer p = started(board, ChipType::eprom_27512);
    ASSERT_EQ(p.board_mode, GetParam());

    const auto image = random_image(65536, 42);
    ASSERT_EQ(program_chip(p, image), -1);
    // The step is 0x1003, so the 16 samples fall in 16 different 4 KB blocks, each 3 bytes further
    // in than the last. Looking into the chip directly catches an addressing mistake that
    // programming and reading share, which the read-back below would miss.
    for (std::int32_t a = 0; a < 65536; a += 4099) {
        ASSERT_EQ(board.chip_byte(a), image[static_cast<std::size_t>(a)]) << "address " << a;
    }
    EXPECT_EQ(read_chip(p, 65536), image);
    EXPECT_EQ(board.protocol_violations(), 0u);
}

TEST_P(WholeChip, AnOverWrittenChipFailsToProgram) {
    SimulatedBoard board(GetParam(), ChipType::eprom_27512, 3);
    board.set_max_pulses(4);
    Programmer p = started(board, ChipType::eprom_27512);
    // 0x0F clears the upper four bits of each cell and leaves the lower four at 1.
    const std::vector<std::uint8_t> first(256, 0x0F);
    ASSERT_EQ(program_chip(p, first), -1);

    // 0xF0 needs bits that are already 0: the first byte fails at once.
    const std::vector<std::uint8_t> second(256, 0xF0);
    // The first pass has already used pulses, so only the difference counts.
    const auto pulses_before = board.pulse_requests();
    EXPECT_EQ(program_chip(p, second), 0);
    EXPECT_EQ(board.pulse_requests() - pulses_before, 1u);
    EXPECT_EQ(board.chip_byte(0) & 0xF0, 0x00) << "no bit came back to 1";
}

TEST_P(WholeChip, A27512SelectedAs2764ReadsItsTopQuarterAndWillNotProgram) {
    SimulatedBoard board(GetParam(), ChipType::eprom_27512, 5);
    // Each cell holds the high byte of its own address: 0xC3FD holds 0xC3. A byte read back thus
    // tells which 256-byte page it came from.
    for (std::int32_t a = 0; a < 65536; ++a) {
        board.set_chip_byte(a, static_cast<std::uint8_t>(a >> 8));
    }
    Programmer p = started(board, ChipType::eprom_2764);
    const auto got = read_chip(p, 8192);
    // The 8192 bytes come from 0xC000 to 0xDFFF. For a = 1021 the cell is 0xC3FD, so 0xC3 is
    // expected.
    for (std::size_t a = 0; a < got.size(); a += 1021) {
        EXPECT_EQ(got[a], static_cast<std::uint8_t>((0xC000 + a) >> 8)) << a;
    }
    p.set_address(0);
    // 0x00 only needs bits cleared, which a pulse can do, so the data itself is no reason for the
    // failure.
    EXPECT_FALSE(p.program_byte(0x00));
}

TEST_P(WholeChip, NoAcknowledgeFailsTheFirstByteInsteadOfHanging) {
    SimulatedBoard board(GetParam());
    board.faults.no_acknowledge = true;
    Programmer p = started(board, ChipType::eprom_27512);
    // The time sits behind a shared pointer so that copies of the lambda advance the same clock.
    // Each reading adds 250 ms, so the wait for the acknowledge times out without real waiting.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    p.clock = [now] { return *now += std::chrono::milliseconds(250); };
    p.set_address(0);
    EXPECT_FALSE(p.program_byte(0x12));
    EXPECT_EQ(board.pulse_requests(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, WholeChip,
                         ::testing::Values(BoardMode::unidirectional, BoardMode::bidirectional),
                         [](const auto& info) {
                             return info.param == BoardMode::unidirectional ? "uni" : "bi";
                         });

} // namespace
} // namespace tarvello
