// Saving data files: the atomic replace, failures half-way, permissions,
// owners, links and nodes that are no regular file.

#include "image/formats/data_file.h"

#include "tests/child_process.h"
#include "tests/image/data_file_fixture.h"
#include "tests/temp_folder.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvello {
namespace {

using namespace data_file_testing;
namespace fs = std::filesystem;
using testing::pattern;
using testing::run_in_child;

// Write failures half-way: the old file stays as it was and no temporary
// file is left behind.
TEST_F(DataFileTest, SaveFailingHalfWayKeepsTheOldFile) {
    const auto old_image = pattern(300);
    const auto new_image = pattern(65536);
    struct Case {
        const char* name;
        std::function<void(DataFileIo&, int& calls)> inject;
        std::string message;
    };
    const Case cases[] = {
        {"disk full in second chunk",
         [](DataFileIo& io, int& calls) {
             io.write = [&calls](int fd, const void* buf, std::size_t n) -> ssize_t {
                 if (calls++ == 1) {
                     errno = ENOSPC;
                     return -1;
                 }
                 return ::write(fd, buf, n);
             };
         },
         "Save error: No space left on device"},
        // No error number comes with it: what errno holds (here nothing,
        // not the last case's ENOSPC) must not decide the result.
        {"write moves nothing",
         [](DataFileIo& io, int&) {
             io.write = [](int, const void*, std::size_t) -> ssize_t {
                 errno = 0;
                 return 0;
             };
         },
         "Save error: No space left on device"},
        {"flush to disk fails",
         [](DataFileIo& io, int&) {
             io.fsync = [](int) {
                 errno = EIO;
                 return -1;
             };
         },
         "Save error: Input/output error"},
        {"short and interrupted writes",
         [](DataFileIo& io, int& calls) {
             io.write = [&calls](int fd, const void* buf, std::size_t n) -> ssize_t {
                 if (calls++ % 3 == 0) {
                     errno = EINTR;
                     return -1;
                 }
                 return ::write(fd, buf, std::min<std::size_t>(n, 777));
             };
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path("chip.dat"), old_image);
        int calls = 0;
        DataFileIo io = DataFileIo::system();
        c.inject(io, calls);
        const SaveResult result = save_data_file(path("chip.dat"), new_image.data(), 65536, io);
        EXPECT_EQ(result.message(), c.message);
        if (c.message.empty()) {
            EXPECT_EQ(read_file(path("chip.dat")), new_image);
        } else {
            EXPECT_EQ(result.status, SaveStatus::io_error);
            EXPECT_EQ(read_file(path("chip.dat")), old_image);
        }
        EXPECT_EQ(entries(dir), std::set<std::string>{"chip.dat"});
    }
}

TEST_F(DataFileTest, SaveBeyondTheFileSizeLimitKeepsTheOldFile) {
    const auto old_image = pattern(100);
    write_file(path("chip.dat"), old_image);
    const auto new_image = pattern(8192);
    const std::string file = path("chip.dat");
    const auto text = run_in_child(
        [&] {
            // What the program does at start; without it the kernel kills
            // the process at the limit instead of failing the write.
            ignore_file_size_signal();
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return save_data_file(file, new_image.data(), 8192).message();
        },
        false);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "Save error: File too large");
    EXPECT_EQ(read_file(file), old_image);
    EXPECT_EQ(entries(dir), std::set<std::string>{"chip.dat"});
}

TEST_F(DataFileTest, SaveWhereTheFileCannotBeCreated) {
    write_file(path("plain.dat"), {9});
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
    const auto image = pattern(16);
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {path("no/such/folder/chip.dat"), "Save error: No such file or directory"},
        {path("plain.dat/chip.dat"), "Save error: Not a directory"},
        {path("folder"), "Save error: Is a directory"},
        {"", "Save error: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const SaveResult result = save_data_file(c.path, image.data(), 16);
        EXPECT_EQ(result.status, SaveStatus::create_error);
        EXPECT_EQ(result.message(), c.message);
    }
    EXPECT_EQ(read_file(path("plain.dat")), std::vector<std::uint8_t>{9});
    EXPECT_EQ(entries(dir), (std::set<std::string>{"folder", "plain.dat"}));
}

// Nodes of the test's own: were the check for a regular file ever lost, the
// rename would replace these, not the system's /dev/null.
TEST_F(DataFileTest, SaveOverAFifoOrADeviceLeavesTheNodeAsItWas) {
    ASSERT_EQ(testing::make_fifo(path("pipe")), "");
    const std::string no_device = testing::make_null_device(path("null"));
    struct Case {
        std::string name;
        mode_t type;
        std::string message;
    };
    std::vector<Case> cases = {{"pipe", S_IFIFO, "Save error: Is a named pipe (FIFO), not a file"}};
    if (no_device.empty()) {
        cases.push_back({"null", S_IFCHR, "Save error: Is a character device, not a file"});
    }
    const auto image = pattern(16);
    std::set<std::string> names;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        names.insert(c.name);
        const SaveResult result = save_data_file(path(c.name), image.data(), 16);
        EXPECT_EQ(result.status, SaveStatus::create_error);
        EXPECT_EQ(result.message(), c.message);
        struct stat info {};
        ASSERT_EQ(::lstat(path(c.name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type) << "the node was replaced";
    }
    EXPECT_EQ(entries(dir), names);
    if (!no_device.empty()) {
        GTEST_SKIP() << "the device case needs a device node: " << no_device;
    }
}

TEST_F(DataFileTest, SaveRespectsPermissions) {
    // A read-only folder, with a file in it that can itself be written, and
    // a read-only file in a writable folder. No temporary file can be made
    // in the folder, so the writable file is rewritten in place; no new file
    // appears there and the read-only file is not replaced.
    ASSERT_EQ(::mkdir(path("locked").c_str(), 0755), 0);
    write_file(path("locked/chip.dat"), {1, 2, 3});
    ::chmod(path("locked/chip.dat").c_str(), 0666);
    ::chmod(path("locked").c_str(), 0555);
    write_file(path("readonly.dat"), {4, 5, 6});
    ::chmod(path("readonly.dat").c_str(), 0444);

    const std::vector<std::string> targets = {path("locked/chip.dat"), path("locked/new.dat"),
                                              path("readonly.dat")};
    const auto image = pattern(8192);
    const auto text = run_in_child(
        [&] {
            std::string all;
            for (const auto& target : targets) {
                const SaveResult result = save_data_file(target, image.data(), 8192);
                all +=
                    std::to_string(static_cast<int>(result.status)) + " " + result.message() + "\n";
            }
            return all;
        },
        true);
    if (!text) {
        GTEST_SKIP() << "running as root and cannot drop to an unprivileged user";
    }
    const std::string denied = std::to_string(static_cast<int>(SaveStatus::create_error)) +
                               " Save error: Permission denied\n";
    EXPECT_EQ(*text, "0 \n" + denied + denied);
    EXPECT_EQ(read_file(path("locked/chip.dat")), image);
    EXPECT_EQ(mode_of(path("locked/chip.dat")), 0666u);
    EXPECT_EQ(read_file(path("readonly.dat")), (std::vector<std::uint8_t>{4, 5, 6}));
    EXPECT_EQ(entries(path("locked")), std::set<std::string>{"chip.dat"});
}

TEST_F(DataFileTest, SaveKeepsTheModeOfTheFileItReplaces) {
    const auto image = pattern(512);
    for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0755}}) {
        SCOPED_TRACE(mode);
        write_file(path("chip.dat"), {1});
        ::chmod(path("chip.dat").c_str(), mode);
        ASSERT_TRUE(save_data_file(path("chip.dat"), image.data(), 512).ok());
        EXPECT_EQ(mode_of(path("chip.dat")), mode);
        EXPECT_EQ(read_file(path("chip.dat")), image);
    }
}

// Root saving over a file of another user (a technician's sudo session, a
// shared bench folder): the replacement must stay theirs, with their mode,
// or they can no longer write or even read their own image.
TEST_F(DataFileTest, SaveAsRootKeepsTheOwnerGroupAndModeOfTheFileItReplaces) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    const uid_t me = ::geteuid();
    const gid_t my_group = ::getegid();
    const uid_t other = 4242;
    const gid_t other_group = 4343;
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
    };
    const Case cases[] = {
        {"other owner", other, my_group, 0640},
        {"other group", me, other_group, 0604},
        {"other owner and group", other, other_group, 0660},
    };
    const auto image = pattern(512);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("chip.dat");
        write_file(file, {1});
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const SaveResult result = save_data_file(file, image.data(), 512);
        ASSERT_TRUE(result.ok()) << result.message();
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.group);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(read_file(file), image);
    }
}

TEST_F(DataFileTest, NewFileGetsTheUsualModeUnderTheUmask) {
    const auto image = pattern(16);
    for (const auto& [mask, mode] :
         {std::pair{mode_t{022}, mode_t{0644}}, std::pair{mode_t{077}, mode_t{0600}},
          std::pair{mode_t{002}, mode_t{0664}}}) {
        SCOPED_TRACE(mask);
        const mode_t previous = ::umask(mask);
        const std::string file = path("new" + std::to_string(mask) + ".dat");
        const SaveResult result = save_data_file(file, image.data(), 16);
        ::umask(previous);
        ASSERT_TRUE(result.ok()) << result.message();
        EXPECT_EQ(mode_of(file), mode);
    }
}

TEST_F(DataFileTest, SaveThroughSymlinkReplacesTheTargetAndKeepsTheLink) {
    ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
    write_file(path("real/chip.dat"), {1, 2, 3});
    ::chmod(path("real/chip.dat").c_str(), 0640);
    ASSERT_EQ(::symlink("real/chip.dat", path("link.dat").c_str()), 0);

    const auto image = pattern(8192);
    ASSERT_TRUE(save_data_file(path("link.dat"), image.data(), 8192).ok());

    struct stat info {};
    ASSERT_EQ(::lstat(path("link.dat").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(fs::read_symlink(path("link.dat")), "real/chip.dat");
    EXPECT_EQ(read_file(path("real/chip.dat")), image);
    EXPECT_EQ(mode_of(path("real/chip.dat")), 0640u);
    EXPECT_EQ(entries(dir), (std::set<std::string>{"link.dat", "real"}));
    EXPECT_EQ(entries(path("real")), std::set<std::string>{"chip.dat"});
}

// A link to a file not yet there: the file it names is made and the link
// stays. A link into a folder that does not exist fails and stays too.
TEST_F(DataFileTest, SaveToADanglingLinkWritesTheFileItNames) {
    ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("real/chip.dat", path("link.dat").c_str()), 0);
    ASSERT_EQ(::symlink("link.dat", path("link2.dat").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere/chip.dat", path("lost.dat").c_str()), 0);
    const auto image = pattern(64);
    const SaveResult saved = save_data_file(path("link2.dat"), image.data(), 64);
    ASSERT_TRUE(saved.ok()) << saved.message();
    EXPECT_EQ(read_file(path("real/chip.dat")), image);
    EXPECT_EQ(fs::read_symlink(path("link.dat")), "real/chip.dat");
    EXPECT_EQ(fs::read_symlink(path("link2.dat")), "link.dat");

    EXPECT_EQ(save_data_file(path("lost.dat"), image.data(), 64).message(),
              "Save error: No such file or directory");
    EXPECT_EQ(fs::read_symlink(path("lost.dat")), "nowhere/chip.dat");
    EXPECT_EQ(entries(dir), (std::set<std::string>{"link.dat", "link2.dat", "lost.dat", "real"}));
}

// Overwrite::never: a name that is taken, at the start or only while the
// bytes are written (another program makes the file then), is left as it
// is, whether the file system renames without replacing or the save has to
// link the file into place; a free name gets the file. Nothing else stays.
TEST_F(DataFileTest, SaveThatMayNotReplaceLeavesWhatHasTheName) {
    const auto image = pattern(4096);
    const std::vector<std::uint8_t> theirs = {7, 7, 7};
    enum class Taken { no, before, during, by_link };
    struct Case {
        const char* name;
        Taken taken;
        // The file system cannot rename without replacing (EINVAL), or the
        // kernel has no such rename at all (ENOSYS); 0 when it can.
        int rename_refused;
    };
    const Case cases[] = {
        {"free name", Taken::no, 0},
        {"free name, linked into place", Taken::no, EINVAL},
        {"free name, linked into place by an old kernel", Taken::no, ENOSYS},
        {"file there before", Taken::before, 0},
        {"dangling link there before", Taken::by_link, 0},
        {"file made during the save", Taken::during, 0},
        {"file made during the save, linked into place", Taken::during, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = path("dump.bin");
        fs::remove(target);
        if (c.taken == Taken::before) {
            write_file(target, theirs);
        }
        if (c.taken == Taken::by_link) {
            ASSERT_EQ(::symlink("elsewhere.bin", target.c_str()), 0);
        }
        DataFileIo io = DataFileIo::system();
        bool made = false;
        io.fsync = [&](int fd) {
            if (c.taken == Taken::during && !made) {
                made = true;
                write_file(target, theirs);
            }
            return ::fsync(fd);
        };
        if (c.rename_refused != 0) {
            io.rename_no_replace = [&c](const char*, const char*) {
                errno = c.rename_refused;
                return -1;
            };
        }
        const SaveResult result = save_data_file(target, image.data(), 4096, io, Overwrite::never);
        if (c.taken == Taken::no) {
            ASSERT_TRUE(result.ok()) << result.message();
            EXPECT_EQ(read_file(target), image);
        } else {
            EXPECT_EQ(result.status, SaveStatus::exists);
            EXPECT_EQ(result.message(), "Save error: File exists");
            if (c.taken == Taken::by_link) {
                EXPECT_EQ(fs::read_symlink(target), "elsewhere.bin");
                EXPECT_FALSE(fs::exists(path("elsewhere.bin")));
            } else {
                EXPECT_EQ(read_file(target), theirs);
            }
        }
        EXPECT_EQ(entries(dir), std::set<std::string>{"dump.bin"});
    }
}

// The folder is synced after the rename so that the new name survives a
// power cut. A folder that cannot be synced (EIO) is a failed save, said as
// one, though the new file is in place; a file system that cannot sync a
// folder at all (EINVAL) is not.
TEST_F(DataFileTest, SaveReportsAFolderThatCouldNotBeSynced) {
    const auto image = pattern(300);
    for (const auto& [folder_errno, message] : std::vector<std::pair<int, std::string>>{
             {EIO, "Save error: Input/output error"}, {EINVAL, ""}, {EROFS, ""}}) {
        SCOPED_TRACE(message);
        DataFileIo io = DataFileIo::system();
        io.fsync = [error = folder_errno](int fd) {
            struct stat info {};
            if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
                errno = error;
                return -1;
            }
            return ::fsync(fd);
        };
        fs::remove(path("chip.dat"));
        const SaveResult result = save_data_file(path("chip.dat"), image.data(), 300, io);
        EXPECT_EQ(result.message(), message);
        EXPECT_EQ(read_file(path("chip.dat")), image);
        EXPECT_EQ(entries(dir), std::set<std::string>{"chip.dat"});
    }
}

TEST_F(DataFileTest, SaveRefusesAnImpossibleImage) {
    const std::uint8_t byte = 0;
    const std::string file = path("unused.dat");
    for (std::int32_t size : {-1, 65537}) {
        const SaveResult result = save_data_file(file, &byte, size);
        EXPECT_EQ(result.status, SaveStatus::create_error);
    }
    EXPECT_EQ(save_data_file(file, nullptr, 10).status, SaveStatus::create_error);
    EXPECT_TRUE(entries(dir).empty());
}

} // namespace
} // namespace tarvello
