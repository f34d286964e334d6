// The files the program writes for the simulated board: refused at start
// when they cannot be files, written back after each changing operation,
// atomically, through a symbolic link and with the file's permissions.
#include "operations/file_checks.h"
#include "operations/port_setup.h"

#include "protocol/programmer.h"
#include "simulator/simulated_board.h"
#include "tests/session/simulated_backend.h"
#include "tests/temp_folder.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarvello {
namespace {

namespace fs = std::filesystem;

using backend_test::simulated;
using backend_test::started;
using backend_test::TempDir;
using testing::read_text;

// Each is refused at start, before anything is opened, with a reason that
// names the path.
TEST(OutputFiles, AFifoADeviceAFolderOrAMissingFolderIsRefusedAtStart) {
    TempDir dir;
    const fs::path fifo = dir.path / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A device of the test's own: were the check ever lost, the write-back
    // would replace this node, not the system's /dev/null.
    const fs::path device = dir.path / "null";
    const std::string no_device = testing::make_null_device(device.string());
    std::ofstream(dir.path / "plain.bin") << "x";
    ASSERT_EQ(testing::make_socket_node((dir.path / "socket").string()), "");
    struct Case {
        std::string path;
        const char* reason;
    };
    std::vector<Case> cases = {
        {fifo.string(), "is a FIFO (named pipe), not a file"},
        {dir.path.string(), "is a folder, not a file"},
        {(dir.path / "no-such-folder" / "chip.bin").string(), "does not exist"},
        // A file where a folder should be: the stat fails with ENOTDIR.
        {(dir.path / "plain.bin" / "chip.bin").string(), ": Not a directory"},
        {(dir.path / "socket").string(), "is a socket, not a file"},
    };
    if (no_device.empty()) {
        cases.push_back({device.string(), "is a device, not a file"});
    }
    for (const Case& c : cases) {
        for (const bool trace : {false, true}) {
            SCOPED_TRACE(c.path + (trace ? " as --trace" : " as --sim-image"));
            BackendOptions o = simulated(ChipType::eprom_2764);
            (trace ? o.trace_file : o.sim_image) = c.path;
            const OpenedPort opened = open_backend(o);
            EXPECT_EQ(opened.port, nullptr);
            EXPECT_NE(opened.error.find(c.path), std::string::npos) << opened.error;
            EXPECT_NE(opened.error.find(c.reason), std::string::npos) << opened.error;
        }
    }
    if (!no_device.empty()) {
        GTEST_SKIP() << "the device case needs a device node: " << no_device;
    }
}

// The image is written back after an operation that changed the chip, not
// only at exit, and not after one that did not.
TEST(OutputFiles, TheChipIsWrittenBackAfterEachChangingOperation) {
    TempDir dir;
    BackendOptions o = simulated(ChipType::eprom_2764);
    o.sim_image = (dir.path / "chip.bin").string();
    OpenedPort opened = open_backend(o);
    ASSERT_NE(opened.port, nullptr) << opened.error;
    ASSERT_TRUE(opened.after_operation);
    Programmer p = started(*opened.port, ChipType::eprom_2764);

    EXPECT_EQ(opened.after_operation(), "");
    EXPECT_FALSE(fs::exists(o.sim_image));

    p.set_address(0x10);
    ASSERT_TRUE(p.program_byte(0x3C));
    p.reset_programmer();
    EXPECT_EQ(opened.after_operation(), "");
    const std::string saved = read_text(o.sim_image);
    ASSERT_EQ(saved.size(), 8192u);
    EXPECT_EQ(static_cast<std::uint8_t>(saved[0x10]), 0x3C);
    EXPECT_EQ(static_cast<std::uint8_t>(saved[0x11]), 0xFF);
}

// A link to the image stays a link; the file it points to gets the bytes
// and keeps its permission bits. No temporary file is left beside it.
TEST(OutputFiles, TheWriteBackFollowsASymlinkAndKeepsThePermissions) {
    TempDir dir;
    const fs::path real = dir.path / "real.bin";
    const fs::path link = dir.path / "link.bin";
    {
        std::ofstream out(real, std::ios::binary);
        out << "old";
    }
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::create_symlink(real, link);

    EXPECT_EQ(write_file_atomically(link.string(), {0x01, 0x02, 0x03, 0x04}), "");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_text(real), std::string("\x01\x02\x03\x04", 4));
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

// --sim-image through symbolic links, relative ones as a user makes them:
// the chip goes to the file at the end of the chain, made there when it does
// not exist yet, and every link stays as it was. A link into a folder that
// does not exist is refused at start, naming that folder.
TEST(OutputFiles, TheChipImageThroughASymlinkIsTheFileItNames) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // name, what it points to
        const char* given;                                      // --sim-image
        const char* written;                                    // "" when refused
    };
    const Case cases[] = {
        {"link to a file", {{"link.bin", "real/chip.bin"}}, "link.bin", "real/chip.bin"},
        {"dangling link", {{"link.bin", "real/new.bin"}}, "link.bin", "real/new.bin"},
        {"chain ending in a dangling link",
         {{"link.bin", "real/new.bin"}, {"link2.bin", "link.bin"}},
         "link2.bin",
         "real/new.bin"},
        {"link into a missing folder", {{"lost.bin", "nowhere/chip.bin"}}, "lost.bin", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir.path / "real");
        {
            std::ofstream out(dir.path / "real" / "chip.bin", std::ios::binary);
            out << "old";
        }
        for (const auto& [name, target] : c.links) {
            fs::create_symlink(target, dir.path / name);
        }
        const bool made = *c.written != '\0' && std::string(c.written) != "real/chip.bin";
        BackendOptions o = simulated(ChipType::eprom_2764);
        o.sim_image = (dir.path / c.given).string();
        OpenedPort opened = open_backend(o);
        if (*c.written == '\0') {
            EXPECT_EQ(opened.port, nullptr);
            EXPECT_NE(opened.error.find("nowhere does not exist"), std::string::npos)
                << opened.error;
        } else {
            ASSERT_NE(opened.port, nullptr) << opened.error;
            ASSERT_TRUE(opened.finish);
            EXPECT_EQ(opened.finish(), "");
            // The old file's three bytes were loaded into the blank chip.
            std::string chip(8192, '\xFF');
            if (!made) {
                chip.replace(0, 3, "old");
            }
            const std::string saved = read_text(dir.path / c.written);
            EXPECT_EQ(saved.size(), chip.size());
            EXPECT_TRUE(saved == chip);
        }
        for (const auto& [name, target] : c.links) {
            std::error_code ec;
            EXPECT_EQ(fs::read_symlink(dir.path / name, ec), target)
                << name << ": " << ec.message();
        }
        // Nothing else: no temporary file, no plain file in a link's place.
        std::size_t entries = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path)) {
            (void)entry;
            ++entries;
        }
        EXPECT_EQ(entries, 2 + c.links.size() + (made ? 1 : 0));
    }
}

// The whole chip goes out, over an older image of another length, and loads
// back equal; no temporary file stays beside it.
TEST(OutputFiles, SaveChipWritesTheWholeChipOverTheOldImage) {
    struct Case {
        ChipType chip;
        // The first cells; the others stay erased, where the old image held 0x11.
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {ChipType::eprom_27256, testing::pattern(32768)},
        {ChipType::eprom_2764, {0x22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(chip_name(c.chip)));
        TempDir dir;
        const fs::path image = dir.path / "chip.bin";
        std::ofstream(image, std::ios::binary) << std::string(100, '\x11');
        SimulatedBoard board(BoardMode::bidirectional, c.chip);
        for (std::size_t a = 0; a < c.bytes.size(); ++a) {
            board.set_chip_byte(static_cast<std::int32_t>(a), c.bytes[a]);
        }
        ASSERT_EQ(save_chip(board, image.string()), "");
        EXPECT_EQ(fs::file_size(image), static_cast<std::uintmax_t>(chip_size(c.chip)));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
        SimulatedBoard other(BoardMode::bidirectional, c.chip);
        ASSERT_EQ(other.load_image(image.string()), "");
        for (std::int32_t a = 0; a < other.chip_size(); ++a) {
            ASSERT_EQ(other.chip_byte(a), board.chip_byte(a)) << a;
        }
    }
}

TEST(OutputFiles, AWriteBackThatCannotBeMadeSaysWhy) {
    TempDir dir;
    const fs::path gone = dir.path / "gone" / "chip.bin";
    const std::string error = write_file_atomically(gone.string(), {0x00});
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    const SimulatedBoard board(BoardMode::bidirectional, ChipType::eprom_2764);
    const std::string chip_error = save_chip(board, gone.string());
    EXPECT_NE(chip_error.find("No such file or directory"), std::string::npos) << chip_error;
    EXPECT_FALSE(fs::exists(gone));
}

} // namespace
} // namespace tarvello
