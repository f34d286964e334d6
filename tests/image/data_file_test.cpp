// Loading data files: sizes, paths that are no data file, read failures.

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

// The sizes sit on both sides of each chunk edge: 32768 bytes move in one call, 32769 in two of
// 32768 and 1, and 65535 in 32768 and 32767. Save and load must split an image alike, so one table
// serves both directions, except for the empty file.
TEST_F(DataFileTest, RoundTripMovesChunksOfAtMost32K) {
    struct Case {
        std::int32_t size;
        std::vector<std::size_t> chunks;
    };
    const Case cases[] = {
        {0, {}},
        {1, {1}},
        {8192, {8192}},
        {32767, {32767}},
        {32768, {32768}},
        {32769, {32768, 1}},
        {65535, {32768, 32767}},
        {65536, {32768, 32768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size);
        const auto image = pattern(static_cast<std::size_t>(c.size));
        // The size in the name gives each case a file of its own; the count of entries at the end
        // of the test relies on that.
        const std::string file = path("image" + std::to_string(c.size) + ".dat");

        // A new recorder for each size, so that the lists compared below hold the calls of this
        // case alone.
        RecordingIo recorder;
        const SaveResult saved = save_data_file(file, image.data(), c.size, recorder.io());
        ASSERT_TRUE(saved.ok()) << saved.message();
        EXPECT_EQ(saved.message(), "");
        EXPECT_EQ(recorder.writes, c.chunks);
        EXPECT_EQ(read_file(file), image) << "file is not byte for byte the image";

        const LoadResult loaded = load_data_file(file, recorder.io());
        ASSERT_TRUE(loaded.ok()) << loaded.message();
        // A file that reports size 0 is read until the end shows.
        EXPECT_EQ(recorder.reads, c.size == 0 ? std::vector<std::size_t>{32768} : c.chunks);
        EXPECT_EQ(loaded.bytes, image);
    }
    // Nothing but the saved files is left in the folder.
    EXPECT_EQ(entries(dir).size(), std::size(cases));
}

TEST_F(DataFileTest, FilesLargerThan64KAreRefused) {
    // One byte over the limit, then 1 MiB and 8 GiB. The low 32 bits of 1 << 33 are all zero, so a
    // size cut to 32 bits would pass for an empty file. The shift is done in off_t because it
    // would overflow an int.
    for (off_t size : {off_t{65537}, off_t{1} << 20, off_t{1} << 33}) {
        SCOPED_TRACE(size);
        const std::string file = path("big.dat");
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Growing the file this way sets its size without writing any data, so even the 8 GiB case
        // is quick. O_TRUNC above has already dropped what the round before left.
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);

        RecordingIo recorder;
        const LoadResult result = load_data_file(file, recorder.io());
        EXPECT_EQ(result.status, LoadStatus::too_large);
        EXPECT_EQ(result.message(), "File is larger than 64K!");
        EXPECT_TRUE(result.bytes.empty());
        EXPECT_TRUE(recorder.reads.empty()) << "read a file that is refused";
    }
}

TEST_F(DataFileTest, PathsThatAreNoDataFileAreRefusedAtOnce) {
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0666), 0);
    ASSERT_EQ(::symlink(path("gone.dat").c_str(), path("dangling").c_str()), 0);
    write_file(path("plain.dat"), {1, 2, 3});
    // An empty string means that the node was made; any other text is shown when the assertion
    // fails.
    ASSERT_EQ(testing::make_socket_node(path("socket")), "");

    struct Case {
        std::string path;
        std::string message;
    };
    // The kinds of node are told apart only by the message, as the status is open_error for each
    // of them. "plain.dat/x" uses a regular file as if it were a folder, which gives "Not a
    // directory" instead of a missing file.
    const Case cases[] = {
        {path("missing.dat"), "Load error: No such file or directory"},
        {"", "Load error: No such file or directory"},
        {path("dangling"), "Load error: No such file or directory"},
        {path("folder"), "Load error: Is a directory"},
        {path("pipe"), "Load error: Is a named pipe (FIFO), not a file"},
        {"/dev/null", "Load error: Is a character device, not a file"},
        {path("plain.dat/x"), "Load error: Not a directory"},
        {path("socket"), "Load error: Is a socket, not a file"},
    };
    // Opening a FIFO for reading blocks until a writer comes; should the
    // load ever do that, the alarm ends the test instead of hanging it.
    ::alarm(10);
    // The ten seconds cover the whole loop, not one case. The alarm is cancelled after it, or it
    // would go off in a later test of the same process.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const LoadResult result = load_data_file(c.path);
        EXPECT_EQ(result.status, LoadStatus::open_error);
        EXPECT_EQ(result.message(), c.message);
        EXPECT_TRUE(result.bytes.empty());
    }
    ::alarm(0);
}

// Zero bytes are a valid image, so empty bytes alone do not mean a failed load; only the status
// tells the two apart.
TEST_F(DataFileTest, EmptyFileLoadsAsZeroBytes) {
    write_file(path("empty.dat"), {});
    const LoadResult result = load_data_file(path("empty.dat"));
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(result.bytes.empty());
}

TEST_F(DataFileTest, LoadFollowsSymlinks) {
    const auto image = pattern(1000);
    ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
    write_file(path("real/chip.dat"), image);
    // Both links are relative, and such a target is looked up from the folder that holds the link,
    // not from the working directory. The load goes from link2 to link1 to real/chip.dat.
    ASSERT_EQ(::symlink("real/chip.dat", path("link1").c_str()), 0);
    ASSERT_EQ(::symlink("link1", path("link2").c_str()), 0);
    const LoadResult result = load_data_file(path("link2"));
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_EQ(result.bytes, image);
}

TEST_F(DataFileTest, FileWithoutReadPermissionIsRefused) {
    write_file(path("secret.dat"), {1, 2, 3});
    ::chmod(path("secret.dat").c_str(), 0200);
    const std::string file = path("secret.dat");
    // Mode 0200 does not stop root from reading, so the load runs in a child without root's rights
    // and hands its message back as text. No text means that those rights could not be dropped.
    const auto text = run_in_child([&] { return load_data_file(file).message(); }, true);
    if (!text) {
        GTEST_SKIP() << "running as root and cannot drop to an unprivileged user";
    }
    EXPECT_EQ(*text, "Load error: Permission denied");
}

// Read failures half-way: the result must hold nothing, so the caller keeps
// the old image whole.
TEST_F(DataFileTest, ReadFailingHalfWayGivesNoBytes) {
    write_file(path("chip.dat"), pattern(65536));
    struct Case {
        const char* name;
        // The last argument is the number of the read within one load, from 0, so a case can
        // choose which call goes wrong.
        std::function<ssize_t(int, void*, std::size_t, int call)> read;
        std::string message; // empty: the load must still succeed
    };
    const Case cases[] = {
        {"error in second chunk",
         [](int fd, void* buf, std::size_t n, int call) -> ssize_t {
             if (call == 1) {
                 // errno has to be set before the return, as the expected message is made from it.
                 errno = EIO;
                 return -1;
             }
             return ::read(fd, buf, n);
         },
         "Load error: Input/output error"},
        {"file ends early",
         [](int fd, void* buf, std::size_t n, int call) -> ssize_t {
             // The first chunk arrives and the next read reports the end, so the file gives less
             // than the 65536 bytes its size promised. No errno belongs to this, hence a message
             // of its own.
             return call == 0 ? ::read(fd, buf, n) : 0;
         },
         "Load error: unexpected end of file"},
        {"short reads",
         [](int fd, void* buf, std::size_t n, int) {
             // 65536 bytes now take 65 reads of 1000 and one of 536. A loop that took a short read
             // for the end of the file would fail here.
             return ::read(fd, buf, std::min<std::size_t>(n, 1000));
         },
         ""},
        {"interrupted",
         [](int fd, void* buf, std::size_t n, int call) -> ssize_t {
             if (call == 0) {
                 // An interrupted call has moved nothing, so the same read must be tried again and
                 // the image still come out whole.
                 errno = EINTR;
                 return -1;
             }
             return ::read(fd, buf, n);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        DataFileIo io = DataFileIo::system();
        // The lambda holds references to c and calls, which both outlive io. The case sees the
        // count from before the increment, so the first read is call 0.
        io.read = [&](int fd, void* buf, std::size_t n) { return c.read(fd, buf, n, calls++); };
        const LoadResult result = load_data_file(path("chip.dat"), io);
        EXPECT_EQ(result.message(), c.message);
        if (c.message.empty()) {
            EXPECT_EQ(result.bytes, pattern(65536));
        } else {
            EXPECT_EQ(result.status, LoadStatus::io_error);
            EXPECT_TRUE(result.bytes.empty());
        }
    }
}

// Files under /proc report size 0 but have content: read to their end.
TEST_F(DataFileTest, FileThatReportsSizeZeroIsReadToItsEnd) {
    struct stat info {};
    ASSERT_EQ(::stat("/proc/self/status", &info), 0);
    // Checks what the test rests on: with any other size reported, the load below would not show
    // that a size of 0 is read past.
    ASSERT_EQ(info.st_size, 0);
    const LoadResult loaded = load_data_file("/proc/self/status");
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    EXPECT_EQ(std::string(loaded.bytes.begin(), loaded.bytes.begin() + 5), "Name:");
    // Past the limit it is refused, as a long regular file is.
    const LoadResult limited = read_regular_file("/proc/self/status", 16);
    // The reported size of 0 is within the limit of 16, so only counting the bytes during the read
    // can show that the file is too long.
    EXPECT_EQ(limited.status, LoadStatus::too_large);
    EXPECT_TRUE(limited.bytes.empty());
}

TEST_F(DataFileTest, NamesWithSpacesAndNonAsciiCharacters) {
    const auto image = pattern(4096);
    // Names must go through as plain bytes. The last one is not valid UTF-8, so any conversion on
    // the way would change or reject it. When adding a name, note that a hex escape takes in every
    // hex digit after it; here a space, a dot or another escape ends each one.
    for (const std::string name :
         {"eprom image.dat", " leading space.dat", "Bestand \xC3\xBC\xC3\xAF \xE2\x82\xAC.dat",
          "\xE6\x97\xA5\xE6\x9C\xAC.dat", "latin1 \xE9\xFF.dat"}) {
        SCOPED_TRACE(name);
        const SaveResult saved = save_data_file(path(name), image.data(), 4096);
        ASSERT_TRUE(saved.ok()) << saved.message();
        const LoadResult loaded = load_data_file(path(name));
        ASSERT_TRUE(loaded.ok()) << loaded.message();
        EXPECT_EQ(loaded.bytes, image);
    }
}

// An image produced by a tool from outside this project comes back out
// byte for byte.
TEST_F(DataFileTest, RoundTripOfAnImageMadeBySrecCat) {
    // The tool's chatter goes to a log in the test's folder.
    const std::string log = " >'" + path("srec_cat.log") + "' 2>&1";
    // The shell only looks the tool up here, without running it; a result other than 0 means that
    // it was not found.
    if (std::system(("command -v srec_cat" + log).c_str()) != 0) {
        GTEST_SKIP() << "srec_cat (package srecord) is not installed";
    }
    const std::string made = path("made.bin");
    const std::string command =
        "srec_cat -generate 0 0x2000 -repeat-string Tarvello -o '" + made + "' -binary" + log;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto original = read_file(made);
    // 0x2000 is 8192 bytes, filled with the eight letters over and over, so the first sixteen hold
    // them twice. This proves the tool's output before the load and save are judged by it.
    ASSERT_EQ(original.size(), 8192u);
    ASSERT_EQ(std::string(original.begin(), original.begin() + 16), "TarvelloTarvello");

    const LoadResult loaded = load_data_file(made);
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    // The cast cannot lose anything, since a load that succeeded holds at most 65536 bytes.
    const SaveResult saved = save_data_file(path("copy of made.dat"), loaded.bytes.data(),
                                            static_cast<std::int32_t>(loaded.bytes.size()));
    ASSERT_TRUE(saved.ok()) << saved.message();
    EXPECT_EQ(read_file(path("copy of made.dat")), original);
}

} // namespace
} // namespace tarvello
