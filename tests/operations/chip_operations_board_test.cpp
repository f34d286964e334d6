/*
 * Runs the chip operations (empty test, read, write, compare) through a Programmer against a
 * simulated board, and checks the outcome, the addresses reported as progress and the bytes left
 * on the simulated chip. Each case builds its own BoardRig, sets up chip contents or a fault on
 * the board, then calls the operation with the rig's programmer and progress recorder. When the
 * rig goes out of scope its destructor also checks the board for protocol violations, so every
 * case that uses a rig is a protocol test as well.
 */
#include "operations/chip_operations.h"

#include "protocol/programmer.h"
#include "simulator/simulated_board.h"
#include "tests/operations/recording_progress.h"
#include "tests/protocol_check.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvello {
namespace {

using testing::every;
using testing::pattern;
using testing::RecordingProgress;

// The programmer as detection and the start-up reset leave it, over a
// simulated board with a chip of the given type in its socket.
struct BoardRig {
    // The chip in the socket and the type the programmer is told are separate arguments, so that a
    // test can make them disagree. Mode and type are set before the reset, which therefore runs
    // with both in place.
    explicit BoardRig(ChipType chip, std::int32_t chip_type,
                      BoardMode mode = BoardMode::bidirectional)
        : board(mode, chip) {
        programmer.board_mode = mode;
        programmer.chip_type = static_cast<ChipType>(chip_type);
        programmer.reset_programmer();
    }
    // The usual case: the programmer is told the type of the chip that is really in the socket.
    explicit BoardRig(ChipType chip = ChipType::eprom_27512,
                      BoardMode mode = BoardMode::bidirectional)
        : BoardRig(chip, static_cast<std::int32_t>(chip), mode) {}
    // Runs even when an ASSERT leaves the test early. The type is read here, at the end, so a test
    // that changes programmer.chip_type midway has its whole run judged by the last value.
    ~BoardRig() { testing::expect_no_protocol_violations(board, programmer.chip_type); }
    // The programmer is tied to the board of its own rig; a copy would mix two rigs and run the
    // closing check once more.
    BoardRig(const BoardRig&) = delete;
    BoardRig& operator=(const BoardRig&) = delete;

    // Must stay declared before the programmer, whose initializer takes it: members are built in
    // this order and destroyed in reverse.
    SimulatedBoard board;
    Programmer programmer{board};
    RecordingProgress progress;
};

const char* name(BoardMode m) {
    return m == BoardMode::bidirectional ? "bidirectional" : "unidirectional";
}

TEST(ChipOperationsOnBoard, Blank27512IsEmptyAndReportsEveryHundredthAddress) {
    BoardRig rig;
    EXPECT_EQ(empty_test(rig.programmer, rig.progress), EmptyTestOutcome::empty);
    // The chip ends at 65535, so the last multiple of 100 is 65500.
    EXPECT_EQ(rig.progress.addresses, every(100, 0, 65500));
    EXPECT_EQ(rig.progress.addresses.back(), 65500);
}

// One row of the table below: chip is what sits in the socket, chip_type what the programmer is
// told. They differ only in the row that tests a 27128 as type 1.
struct ProgrammedByteCase {
    ChipType chip;
    std::int32_t chip_type;
    std::int32_t address;
    EmptyTestOutcome expected;
};

// 8191 is the last address of a 2764 and inside every larger chip; 8192 is
// beyond what a 2764 test looks at, even with a larger chip in the socket.
const ProgrammedByteCase programmed_byte_cases[] = {
    {ChipType::eprom_2764, 1, 8191, EmptyTestOutcome::not_empty},
    {ChipType::eprom_27128, 2, 8191, EmptyTestOutcome::not_empty},
    {ChipType::eprom_27256, 4, 8191, EmptyTestOutcome::not_empty},
    {ChipType::eprom_27512, 8, 8191, EmptyTestOutcome::not_empty},
    {ChipType::eprom_27128, 1, 8192, EmptyTestOutcome::empty},
    {ChipType::eprom_27128, 2, 8192, EmptyTestOutcome::not_empty},
    {ChipType::eprom_27256, 4, 8192, EmptyTestOutcome::not_empty},
    {ChipType::eprom_27512, 8, 8192, EmptyTestOutcome::not_empty},
};

TEST(ChipOperationsOnBoard, OneProgrammedByteAgainstTheChipType) {
    for (const auto& c : programmed_byte_cases) {
        SCOPED_TRACE(std::string(chip_name(c.chip)) + " tested as type " +
                     std::to_string(c.chip_type) + ", byte at " + std::to_string(c.address));
        BoardRig rig(c.chip, c.chip_type);
        // The only programmed byte on an otherwise blank chip, so the outcome depends solely on
        // whether the test reaches this address.
        rig.board.set_chip_byte(c.address, 0x00);
        EXPECT_EQ(empty_test(rig.programmer, rig.progress), c.expected);
    }
}

TEST(ChipOperationsOnBoard, UnstableCellIsAReadError) {
    BoardRig rig(ChipType::eprom_2764);
    rig.board.set_unstable_cell(300);
    EXPECT_EQ(empty_test(rig.programmer, rig.progress), EmptyTestOutcome::read_error);
    // The failing address is itself a multiple of 100, so it is still reported; a last entry of
    // 300 shows that the test did not go on to 400.
    EXPECT_EQ(rig.progress.addresses.back(), 300);
}

TEST(ChipOperationsOnBoard, Read256BytesFrom4096LandsAtOffsetZero) {
    BoardRig rig;
    const auto chip = pattern(65536);
    for (std::int32_t a = 0; a < 65536; ++a) {
        rig.board.set_chip_byte(a, chip[static_cast<std::size_t>(a)]);
    }
    // As large as the whole chip, so data wrongly stored at its chip address would stay inside the
    // buffer and show up as 0xEE at offset 0.
    std::vector<std::uint8_t> image(65536, 0xEE);
    read_chip(rig.programmer, 4096, 256, image.data(), rig.progress, single_read);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(image[static_cast<std::size_t>(i)], chip[static_cast<std::size_t>(4096 + i)])
            << "offset " << i;
    }
    // The first byte past the request keeps its filler: the read stored no more than 256 bytes.
    EXPECT_EQ(image[256], 0xEE);
    // Progress is given in chip addresses, not buffer offsets: 4096 to 4351 holds these three
    // multiples of 100.
    EXPECT_EQ(rig.progress.addresses, (std::vector<std::int32_t>{4100, 4200, 4300}));
}

// Across both wirings and the A14/A15 boundaries of the larger chips.
TEST(ChipOperationsOnBoard, WriteThenCompareThenChangeOneByte) {
    struct Case {
        ChipType chip;
        BoardMode mode;
        std::int32_t chip_start;
        std::int32_t count;
    };
    // The third run ends at 0x40FF and crosses 0x4000; the fourth ends at 0xC0FF and crosses both
    // 0x8000 and 0xC000; the last crosses 0xC000 in the other wiring.
    const Case cases[] = {
        {ChipType::eprom_2764, BoardMode::bidirectional, 0, 8192},
        {ChipType::eprom_27128, BoardMode::unidirectional, 8000, 400},
        {ChipType::eprom_27256, BoardMode::bidirectional, 0x3F00, 0x200},
        {ChipType::eprom_27512, BoardMode::bidirectional, 0x7F00, 0x4200},
        {ChipType::eprom_27512, BoardMode::unidirectional, 0xBF80, 0x100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(chip_name(c.chip)) + " " + name(c.mode) + " from " +
                     std::to_string(c.chip_start));
        BoardRig rig(c.chip, c.mode);
        // An odd offset that matches no chip_start, so that mixing up image offsets and chip
        // addresses would give wrong bytes.
        const std::int32_t data_start = 17;
        auto image = pattern(static_cast<std::size_t>(data_start + c.count));
        const std::uint8_t* source = image.data() + data_start;

        ASSERT_EQ(write_chip(rig.programmer, c.chip_start, c.count, source, rig.progress),
                  WriteOutcome::success);
        for (std::int32_t i = 0; i < c.count; ++i) {
            ASSERT_EQ(rig.board.chip_byte(c.chip_start + i), source[i]) << "byte " << i;
        }
        EXPECT_EQ(compare_chip(rig.programmer, c.chip_start, c.count, source, rig.progress),
                  CompareOutcome::equal);

        // Flips one bit in memory, not on the chip; source points into image, so the next compare
        // sees it. With start 8000 and count 400 this is image index 217, compared with chip
        // address 8200.
        image[static_cast<std::size_t>(data_start + c.count / 2)] ^= 0x01;
        EXPECT_EQ(compare_chip(rig.programmer, c.chip_start, c.count, source, rig.progress),
                  CompareOutcome::not_equal);
    }
}

// The write stops at the cell that never programs: the bytes before it are
// on the chip, the ones after it untouched.
TEST(ChipOperationsOnBoard, CellThatNeverProgramsGivesWriteError) {
    BoardRig rig(ChipType::eprom_2764);
    rig.board.set_stuck_cell(105);
    // Zeros differ from the blank 0xFF in every bit, so programmed and untouched bytes are easy to
    // tell apart below.
    const std::vector<std::uint8_t> source(50, 0x00);
    EXPECT_EQ(write_chip(rig.programmer, 80, 50, source.data(), rig.progress),
              WriteOutcome::write_error);
    // Writing reports every tenth address; 110 is missing because the write ended at 105.
    EXPECT_EQ(rig.progress.addresses, (std::vector<std::int32_t>{80, 90, 100}));
    for (std::int32_t a = 80; a < 105; ++a) {
        EXPECT_EQ(rig.board.chip_byte(a), 0x00) << "address " << a;
    }
    for (std::int32_t a = 105; a < 130; ++a) {
        EXPECT_EQ(rig.board.chip_byte(a), 0xFF) << "address " << a;
    }
}

// A board that never ends a pulse. The clock moves 10 ms per look, so the
// one-second time-out passes after a hundred looks instead of a second.
TEST(ChipOperationsOnBoard, BoardThatNeverAcknowledgesGivesWriteError) {
    BoardRig rig(ChipType::eprom_27512);
    rig.board.faults.no_acknowledge = true;
    auto now = std::chrono::steady_clock::time_point{};
    // The lambda holds now by reference, so the clock must not be looked at once now is out of
    // scope.
    rig.programmer.clock = [&now] {
        now += std::chrono::milliseconds(10);
        return now;
    };
    const std::vector<std::uint8_t> source(30, 0x12);
    // A pulse that times out has its own outcome, apart from the write_error of a cell that does
    // not take.
    EXPECT_EQ(write_chip(rig.programmer, 0, 30, source.data(), rig.progress).outcome,
              WriteOutcome::pulse_timeout);
    // The first byte ends the write; had it gone on, 10 and 20 would be reported too.
    EXPECT_EQ(rig.progress.addresses, std::vector<std::int32_t>{0});
}

// The read before the first pulse: a chip that holds a bit the image needs
// set is refused with nothing pulsed; bytes that only lose bits, or hold
// their value already, go on to be programmed. In both wirings.
TEST(ChipOperationsOnBoard, WriteChecksTheChipBeforeTheFirstPulse) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> chip; // from chip address 0x100
        std::vector<std::uint8_t> image;
        WriteOutcome expected;
        std::int32_t first = 0; // not_blank: its address, and the count
        std::int32_t in_the_way = 0;
    };
    // A byte is in the way when image & ~chip is not zero. For 0x78 over 0xC3 that is 0x78 & 0x3C
    // = 0x38: three bits, but counted as one byte. In the last case 0x01 over 0x00 and 0x81 over
    // 0x01 both fail, giving a count of 2 with the first at 0x101; the byte at 0x100 could be
    // programmed, yet must stay 0xFF.
    const Case cases[] = {
        {"blank chip", {0xFF, 0xFF, 0xFF}, {0x78, 0x00, 0xFF}, WriteOutcome::success},
        {"the same image", {0x78, 0x00, 0xFF}, {0x78, 0x00, 0xFF}, WriteOutcome::success},
        {"the image only clears bits",
         {0x7F, 0xF0, 0xFF},
         {0x78, 0x00, 0x0F},
         WriteOutcome::success},
        {"a programmed ROM",
         {0xC3, 0x00, 0x3E},
         {0x78, 0x00, 0x3E},
         WriteOutcome::not_blank,
         0x100,
         1},
        {"bits in the way further on",
         {0xFF, 0x00, 0x01},
         {0x78, 0x01, 0x81},
         WriteOutcome::not_blank,
         0x101,
         2},
    };
    for (const BoardMode mode : {BoardMode::bidirectional, BoardMode::unidirectional}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + name(mode));
            BoardRig rig(ChipType::eprom_2764, mode);
            for (std::size_t i = 0; i < c.chip.size(); ++i) {
                rig.board.set_chip_byte(0x100 + static_cast<std::int32_t>(i), c.chip[i]);
            }
            const auto count = static_cast<std::int32_t>(c.image.size());
            const WriteResult result =
                write_chip(rig.programmer, 0x100, count, c.image.data(), rig.progress);
            EXPECT_EQ(result.outcome, c.expected);
            for (std::size_t i = 0; i < c.chip.size(); ++i) {
                const auto a = 0x100 + static_cast<std::int32_t>(i);
                // Refused: the chip is as it was, not a bit pulsed.
                EXPECT_EQ(rig.board.chip_byte(a),
                          c.expected == WriteOutcome::success ? c.image[i] : c.chip[i])
                    << "address " << a;
            }
            if (c.expected == WriteOutcome::not_blank) {
                // Turns the chip address back into an index into the case's vectors, which begin
                // at 0x100.
                const auto i = static_cast<std::size_t>(c.first - 0x100);
                EXPECT_EQ(result.address, c.first);
                EXPECT_EQ(result.read, c.chip[i]);
                EXPECT_EQ(result.wanted, c.image[i]);
                EXPECT_EQ(result.in_the_way, c.in_the_way);
                // -1 stands for no byte programmed, as the refusal comes before any pulse.
                EXPECT_EQ(result.last_programmed, -1);
            }
        }
    }
}

} // namespace
} // namespace tarvello
