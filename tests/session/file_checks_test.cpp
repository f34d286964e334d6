// The files the program writes for the simulated board: refused at start
// when they cannot be files; the chip image is the chip, through a symbolic
// link and with the file's permissions, and grows to the chip's size.
#include "image/formats/data_file.h"
#include "operations/file_checks.h"
#include "operations/port_setup.h"

#include "protocol/programmer.h"
#include "simulator/simulated_board.h"
#include "tests/child_process.h"
#include "tests/session/simulated_backend.h"
#include "tests/temp_folder.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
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

// The chip is in its file from the start, erased, and every byte a pulse
// programs is in the file at once, before any write-back: as on a real chip,
// nothing the program does afterwards (or fails to do) can lose it.
TEST(OutputFiles, TheChipsBytesAreInItsFileTheMomentTheyAreProgrammed) {
    TempDir dir;
    BackendOptions o = simulated(ChipType::eprom_2764);
    o.sim_image = (dir.path / "chip.bin").string();
    OpenedPort opened = open_backend(o);
    ASSERT_NE(opened.port, nullptr) << opened.error;
    EXPECT_EQ(read_text(o.sim_image), std::string(8192, '\xFF'));
    Programmer p = started(*opened.port, ChipType::eprom_2764);

    p.set_address(0x10);
    ASSERT_TRUE(p.program_byte(0x3C));
    const std::string programmed = read_text(o.sim_image);
    ASSERT_EQ(programmed.size(), 8192u);
    EXPECT_EQ(static_cast<std::uint8_t>(programmed[0x10]), 0x3C);
    EXPECT_EQ(static_cast<std::uint8_t>(programmed[0x11]), 0xFF);
    p.reset_programmer();
    ASSERT_TRUE(opened.after_operation);
    EXPECT_EQ(opened.after_operation(), "");
    EXPECT_EQ(read_text(o.sim_image), programmed);
}

// The chip file is the user's file throughout, never replaced: its
// permission bits and its inode stay, and a link to it stays a link.
TEST(OutputFiles, TheChipFileKeepsItsPermissionsAndStaysTheSameFile) {
    TempDir dir;
    const fs::path real = dir.path / "real.bin";
    const fs::path link = dir.path / "link.bin";
    std::ofstream(real, std::ios::binary) << "old";
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::create_symlink(real, link);
    struct stat before {};
    ASSERT_EQ(::stat(real.c_str(), &before), 0);

    BackendOptions o = simulated(ChipType::eprom_2764);
    o.sim_image = link.string();
    OpenedPort opened = open_backend(o);
    ASSERT_NE(opened.port, nullptr) << opened.error;
    Programmer p = started(*opened.port, ChipType::eprom_2764);
    p.set_address(3);
    ASSERT_TRUE(p.program_byte(0x00));
    EXPECT_EQ(opened.finish(), "");

    EXPECT_TRUE(fs::is_symlink(link));
    struct stat after {};
    ASSERT_EQ(::stat(real.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(read_text(real).substr(0, 5), std::string("old\x00\xFF", 5));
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

// An older image shorter than the chip is the start of the chip: the file
// grows to the chip's size with erased cells after its bytes, and the board
// reads them. No temporary file stays beside it.
TEST(OutputFiles, AShorterImageIsTheStartOfTheChipAndGrowsToItsSize) {
    for (const ChipType chip : {ChipType::eprom_27256, ChipType::eprom_2764}) {
        SCOPED_TRACE(std::string(chip_name(chip)));
        TempDir dir;
        BackendOptions o = simulated(chip);
        o.sim_image = (dir.path / "chip.bin").string();
        std::ofstream(o.sim_image, std::ios::binary) << std::string(100, '\x11');
        OpenedPort opened = open_backend(o);
        ASSERT_NE(opened.port, nullptr) << opened.error;
        EXPECT_NE(opened.description.find("chip contents from"), std::string::npos);
        std::string expected(static_cast<std::size_t>(chip_size(chip)), '\xFF');
        expected.replace(0, 100, std::string(100, '\x11'));
        EXPECT_TRUE(read_text(o.sim_image) == expected);
        Programmer p = started(*opened.port, chip);
        for (const std::int32_t a : {0, 99, 100, chip_size(chip) - 1}) {
            p.set_address(a);
            EXPECT_EQ(p.read_byte(), a < 100 ? 0x11 : 0xFF) << a;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
    }
}

// Below the file-size limit the chip cannot have its full size in the
// file: the start says why, a file it was to make is not left behind, and
// a shorter one keeps its length and bytes.
TEST(OutputFiles, AChipFileThatCannotGrowToTheChipsSizeStopsTheStart) {
    TempDir dir;
    ::chmod(dir.path.c_str(), 0777);
    const std::string old_image = (dir.path / "old.bin").string();
    std::ofstream(old_image, std::ios::binary) << std::string(100, '\x22');
    for (const std::string name : {"new.bin", "old.bin"}) {
        SCOPED_TRACE(name);
        const std::string image = (dir.path / name).string();
        const auto said = testing::run_in_child([&] {
            ignore_file_size_signal();
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            BackendOptions o = simulated(ChipType::eprom_2764);
            o.sim_image = image;
            const OpenedPort opened = open_backend(o);
            return opened.port ? std::string("opened") : opened.error;
        });
        ASSERT_TRUE(said.has_value());
        EXPECT_EQ(*said, image + ": cannot write: File too large");
    }
    EXPECT_FALSE(fs::exists(dir.path / "new.bin"));
    EXPECT_EQ(read_text(old_image), std::string(100, '\x22'));
}

// A chip image the user may read but not write could not keep what is
// programmed into it: the start is refused, naming the file, and the file
// stays as it was. As an ordinary user, since root may write any file.
TEST(OutputFiles, AChipImageTheUserMayNotWriteIsRefusedAtStart) {
    TempDir dir;
    ::chmod(dir.path.c_str(), 0777);
    const std::string image = (dir.path / "chip.bin").string();
    std::ofstream(image, std::ios::binary) << "kept";
    ::chmod(image.c_str(), 0444);
    const auto said = testing::run_in_child(
        [&] {
            BackendOptions o = simulated(ChipType::eprom_2764);
            o.sim_image = image;
            const OpenedPort opened = open_backend(o);
            return opened.port ? std::string("opened") : opened.error;
        },
        true);
    if (!said) {
        GTEST_SKIP() << "running as root and cannot drop to an unprivileged user";
    }
    EXPECT_EQ(*said, image + ": cannot open: Permission denied");
    EXPECT_EQ(read_text(image), "kept");
}

} // namespace
} // namespace tarvello
