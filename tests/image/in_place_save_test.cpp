// Saves over a file the user may write in a folder they may not: no
// temporary file can be made beside it, so the file is rewritten where it
// is. Whatever fails (the file-size limit, a full disk, a write or flush
// half-way), the old file is there afterwards, as it was or put back, and
// the message says which; only a save that happened is reported as one.
// Run as an unprivileged user, since root may make files in any folder.

#include "image/formats/data_file.h"
#include "image/formats/image_file.h"

#include "tests/child_process.h"
#include "tests/image/data_file_fixture.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvello {
namespace {

using namespace data_file_testing;
using testing::pattern;
using testing::run_in_child;

class InPlaceSave : public DataFileTest {
protected:
    // `name` in a folder of its own that only root may add files to,
    // holding `old_bytes`, writable by anyone.
    std::string locked_file(const std::string& folder, const std::string& name,
                            const std::vector<std::uint8_t>& old_bytes) {
        const std::string locked = path(folder);
        EXPECT_EQ(::mkdir(locked.c_str(), 0755), 0);
        const std::string file = locked + "/" + name;
        write_file(file, old_bytes);
        ::chmod(file.c_str(), 0666);
        ::chmod(locked.c_str(), 0555);
        return file;
    }
};

// A write that fails on the call numbered `failing` (counted from 0) and
// on every later one from `also_after` on, with `error`.
std::function<ssize_t(int, const void*, std::size_t)> failing_write(int& calls, int failing,
                                                                    int also_after, int error) {
    return [&calls, failing, also_after, error](int fd, const void* buf, std::size_t n) -> ssize_t {
        const int call = calls++;
        if (call == failing || (also_after >= 0 && call >= also_after)) {
            errno = error;
            return -1;
        }
        return ::write(fd, buf, n);
    };
}

TEST_F(InPlaceSave, AFailedSaveLeavesTheOldFileOrPutsItBack) {
    const auto old_image = pattern(5000, 3);
    // What the file holds afterwards.
    enum class Left { old_file, new_file, damaged };
    struct Case {
        const char* name;
        std::size_t new_size;
        // The file-size limit in the child; 0 for none.
        rlim_t size_limit;
        std::function<void(DataFileIo&, int& calls)> inject;
        std::string message;
        Left left = Left::old_file;
    };
    const Case cases[] = {
        {"beyond the file-size limit", 8192, 6000, [](DataFileIo&, int&) {},
         "Save error: File too large"},
        {"no room on the disk for the new bytes", 65536, 0,
         [](DataFileIo& io, int&) { io.reserve = [](int, off_t, off_t) { return ENOSPC; }; },
         "Save error: No space left on device"},
        // A file system that cannot reserve, filling up in the second chunk.
        {"disk full half-way", 65536, 0,
         [](DataFileIo& io, int& calls) {
             io.reserve = [](int, off_t, off_t) { return EOPNOTSUPP; };
             io.write = failing_write(calls, 1, -1, ENOSPC);
         },
         "Save error: No space left on device; the old file was restored"},
        {"disk full half-way, and the disk fails as the old bytes go back", 65536, 0,
         [](DataFileIo& io, int& calls) { io.write = failing_write(calls, 1, 2, EIO); },
         "Save error: Input/output error; the old file could not be restored: Input/output "
         "error",
         Left::damaged},
        // Shorter than the old file: its tail was already cut off when the
        // flush failed, and must come back too.
        {"flush fails after a shorter image", 1000, 0,
         [](DataFileIo& io, int&) {
             auto failed = std::make_shared<bool>(false);
             io.fsync = [failed](int fd) {
                 if (!*failed) {
                     *failed = true;
                     errno = EIO;
                     return -1;
                 }
                 return ::fsync(fd);
             };
         },
         "Save error: Input/output error; the old file was restored"},
        {"a shorter image", 1000, 0, [](DataFileIo&, int&) {}, "", Left::new_file},
        {"a longer image", 65536, 0, [](DataFileIo&, int&) {}, "", Left::new_file},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file =
            locked_file("locked" + std::to_string(number++), "chip.dat", old_image);
        const auto new_image = pattern(c.new_size, 9);
        const auto said = run_in_child(
            [&] {
                ignore_file_size_signal();
                if (c.size_limit != 0) {
                    const rlimit limit{c.size_limit, c.size_limit};
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                }
                int calls = 0;
                DataFileIo io = DataFileIo::system();
                c.inject(io, calls);
                const SaveResult saved = save_data_file(file, new_image.data(),
                                                        static_cast<std::int32_t>(c.new_size), io);
                return saved.message();
            },
            true);
        if (!said) {
            GTEST_SKIP() << "running as root and cannot drop to an unprivileged user";
        }
        EXPECT_EQ(*said, c.message);
        switch (c.left) {
        case Left::old_file:
            EXPECT_EQ(read_file(file), old_image);
            break;
        case Left::new_file:
            EXPECT_EQ(read_file(file), new_image);
            break;
        case Left::damaged:
            // What the message owns up to.
            EXPECT_NE(read_file(file), old_image);
            break;
        }
        EXPECT_EQ(entries(file.substr(0, file.rfind('/'))), std::set<std::string>{"chip.dat"});
        EXPECT_EQ(mode_of(file), 0666u);
    }
}

// The disk itself full, as a tiny file system of the test's own (only root
// may mount one, and only where the system lets it): the new bytes find no
// room, raw or as HEX text, and the old file stays as it was.
TEST_F(InPlaceSave, AFullDiskKeepsTheOldFile) {
    const std::string disk = path("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    if (::geteuid() != 0 || ::mount("tarvello-test", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                                    "size=256k,mode=0755") != 0) {
        GTEST_SKIP() << "a small file system of the test's own needs root and the right to mount";
    }
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    const auto old_image = pattern(4096, 3);
    std::vector<std::string> files;
    for (const char* name : {"chip.dat", "chip.hex"}) {
        const std::string file = disk + "/" + name;
        write_file(file, old_image);
        ::chmod(file.c_str(), 0666);
        files.push_back(file);
    }
    // Every page of the disk taken.
    {
        const int fd = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<std::uint8_t> block(4096, 0);
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    ::chmod(disk.c_str(), 0555);
    const auto new_image = pattern(65536, 9);
    const auto said = run_in_child(
        [&] {
            std::string all;
            for (const std::string& file : files) {
                all +=
                    save_image_file(file, new_image.data(), 65536, ImageFormat::detect).message() +
                    "\n";
            }
            return all;
        },
        true);
    ASSERT_TRUE(said.has_value()) << "cannot drop to an unprivileged user";
    EXPECT_EQ(*said, "Save error: No space left on device\nSave error: No space left on device\n");
    for (const std::string& file : files) {
        EXPECT_EQ(read_file(file), old_image) << file;
    }
    EXPECT_EQ(entries(disk), (std::set<std::string>{"chip.dat", "chip.hex", "filler"}));
}

} // namespace
} // namespace tarvello
