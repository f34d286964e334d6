// The simulated board outside the program: a process forked after the board
// was built drives the same board and chip, and a chip image is locked
// against a second program while a board uses it.
#include "simulator/chip_image_file.h"
#include "simulator/simulated_board.h"

#include "protocol/programmer.h"
#include "tests/board_storage.h"
#include "tests/child_process.h"
#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace tarvello {
namespace {

using testing::read_text;
using testing::run_in_child;

std::unique_ptr<ChipImageFile> open_image(const std::string& file, ChipType chip) {
    std::string error;
    auto image = ChipImageFile::open(file, file, chip, error);
    EXPECT_NE(image, nullptr) << error;
    return image;
}

// The registers or latches, and the board's counters, in words.
std::string board_state(const SimulatedBoard& board) {
    return testing::board_storage(board) + " accesses " + std::to_string(board.port_accesses()) +
           " pulses " + std::to_string(board.programming_pulses());
}

// What the guard does after the program was killed: its copy of the board,
// made by fork, drives the board. Everything it does must be what the
// program's own board object sees afterwards (and the chip file holds), as
// it would be on real hardware.
TEST(SharedBoard, AForkedProcessDrivesTheSameBoardAndChip) {
    struct Case {
        const char* name;
        BoardMode mode;
        bool in_file;
    };
    const Case cases[] = {
        {"bidirectional, chip of its own", BoardMode::bidirectional, false},
        {"unidirectional, chip in a file", BoardMode::unidirectional, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::TempFolder dir{"tarvello-shared"};
        const std::string file = dir.file("chip.bin");
        std::unique_ptr<SimulatedBoard> board =
            c.in_file
                ? std::make_unique<SimulatedBoard>(c.mode, open_image(file, ChipType::eprom_2764))
                : std::make_unique<SimulatedBoard>(c.mode, ChipType::eprom_2764);
        Programmer program(*board);
        program.board_mode = program.detect_hardware();
        ASSERT_EQ(program.board_mode, c.mode);
        program.chip_type = ChipType::eprom_2764;
        program.reset_programmer();
        program.set_address(0x20);
        // Left in the middle of programming: the guard's reset must undo it.
        ASSERT_TRUE(program.program_byte(0x5A));

        const auto in_child = run_in_child([&] {
            Programmer guard(*board);
            guard.board_mode = c.mode;
            guard.chip_type = ChipType::eprom_2764;
            guard.set_address(0x21);
            guard.program_byte(0xA5);
            guard.reset_programmer();
            return board_state(*board);
        });
        ASSERT_TRUE(in_child.has_value());
        EXPECT_EQ(board_state(*board), *in_child);
        EXPECT_EQ(board->chip_byte(0x20), 0x5A);
        EXPECT_EQ(board->chip_byte(0x21), 0xA5);
        EXPECT_EQ(board->protocol_violations(), 0u);
        if (c.in_file) {
            const std::string chip = read_text(file);
            ASSERT_EQ(chip.size(), 8192u);
            EXPECT_EQ(chip.substr(0x1F, 4), std::string("\xFF\x5A\xA5\xFF", 4));
        }
    }
}

// Two programs on one image file would each keep their own chip and the
// later one's bytes would be all that is left: the second is refused,
// naming the first, and leaves the file as it was. Once the first is done
// with it, the file can be used again.
TEST(SharedBoard, ASecondProgramOnTheImageIsRefusedAndLeavesItAlone) {
    const testing::TempFolder dir{"tarvello-shared"};
    const std::string file = dir.file("two.bin");
    auto first = std::make_unique<SimulatedBoard>(BoardMode::bidirectional,
                                                  open_image(file, ChipType::eprom_2764));
    first->set_chip_byte(7, 0x07);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    const auto refusal = run_in_child([&] {
        std::string error;
        const auto second = ChipImageFile::open(file, "two.bin", ChipType::eprom_27512, error);
        return second ? std::string("opened") : error;
    });
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal, "the simulated chip in two.bin is in use by another program (pid " +
                            std::to_string(::getpid()) + ")");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, 8192);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(read_text(file)[7], '\x07');

    first.reset();
    std::string error;
    const auto again = ChipImageFile::open(file, file, ChipType::eprom_2764, error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(again->cells()[7], 0x07);
    EXPECT_FALSE(again->made());
}

// The holder of a lock as /proc/locks lists it: the line of a flock lock on
// that very file (device numbers in hex, the inode in decimal), not a lock
// that waits for it, a POSIX lock, or a lock on another file.
TEST(SharedBoard, TheLockHolderIsFoundInTheKernelsListOfLocks) {
    struct Case {
        const char* name;
        std::string listed;
        pid_t holder;
    };
    const Case cases[] = {
        {"held", "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF\n", 4242},
        {"among others",
         "1: POSIX  ADVISORY  WRITE 11 08:01:1234 0 EOF\n"
         "2: FLOCK  ADVISORY  WRITE 12 08:01:1235 0 EOF\n"
         "3: FLOCK  ADVISORY  WRITE 13 08:02:1234 0 EOF\n"
         "4: FLOCK  ADVISORY  WRITE 77 08:01:1234 0 EOF\n"
         "4: -> FLOCK  ADVISORY  WRITE 78 08:01:1234 0 EOF\n",
         77},
        {"device numbers above 0xff", "9: FLOCK  ADVISORY  WRITE 5 103:1a2:1234 0 EOF\n", 0},
        {"none", "", 0},
        {"only a waiter", "1: -> FLOCK  ADVISORY  WRITE 78 08:01:1234 0 EOF\n", 0},
        {"garbled", "1: FLOCK  ADVISORY  WRITE x 08:01:1234 0 EOF\n1: FLOCK\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(flock_holder(c.listed, 8, 1, 1234), c.holder);
    }
    EXPECT_EQ(flock_holder("9: FLOCK  ADVISORY  WRITE 5 103:1a2:1234 0 EOF\n", 0x103, 0x1a2, 1234),
              5);
}

} // namespace
} // namespace tarvello
