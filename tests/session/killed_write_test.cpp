// kill -9 in the middle of a write on the simulated board: nothing in the
// program runs any more, yet its chip image holds exactly the bytes that
// were programmed before the kill, as a real chip would, and the next
// program can use it at once.
#include "operations/port_setup.h"
#include "tests/temp_folder.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarvello {
namespace {

struct Told {
    std::int32_t cell;
    std::uint8_t value;
};

// Runs the child on `image` and kills it with SIGKILL once it has told
// `before_kill` programmed pulses. Returns every pulse it told, up to its
// death; `status` is how it ended.
std::vector<Told> write_and_kill(const std::string& image, const char* mode,
                                 std::size_t before_kill, int& status) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv = {const_cast<char*>(KILLED_WRITE_CHILD),
                               const_cast<char*>(image.c_str()), const_cast<char*>(mode), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, KILLED_WRITE_CHILD, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::vector<Told> told;
    std::string bytes;
    bool killed = false;
    char chunk[300];
    ssize_t got = 0;
    while ((got = ::read(fds[0], chunk, sizeof chunk)) != 0) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
        if (!killed && bytes.size() / 3 >= before_kill) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    }
    ::close(fds[0]);
    ::waitpid(pid, &status, 0);
    for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3) {
        told.push_back(
            {static_cast<std::uint8_t>(bytes[i]) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8),
             static_cast<std::uint8_t>(bytes[i + 2])});
    }
    return told;
}

TEST(KilledWrite, TheChipImageHoldsExactlyTheBytesProgrammedBeforeTheKill) {
    const auto image = testing::pattern(8192, 77);
    for (const char* mode : {"bi", "uni"}) {
        SCOPED_TRACE(mode);
        const testing::TempFolder dir{"tarvello-killed"};
        const std::string file = dir.file("chip.bin");
        int status = 0;
        const std::vector<Told> told = write_and_kill(file, mode, 2000, status);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the write ended before the kill, status " << status;
        ASSERT_GE(told.size(), 2000u);

        // The chip as the pulses it told left it.
        std::vector<std::uint8_t> expected(8192, 0xFF);
        for (const Told& t : told) {
            expected[static_cast<std::size_t>(t.cell)] = t.value;
        }
        const std::string chip = testing::read_text(file);
        ASSERT_EQ(chip.size(), 8192u);
        // The kill may land between a pulse and its telling: then one cell,
        // the last one told or the next, holds a few more of its image's
        // zero bits than told. Nothing else may differ.
        const std::int32_t last = told.back().cell;
        int differing = 0;
        for (std::int32_t a = 0; a < 8192; ++a) {
            const auto held = static_cast<std::uint8_t>(chip[static_cast<std::size_t>(a)]);
            const std::uint8_t want = expected[static_cast<std::size_t>(a)];
            if (held == want) {
                continue;
            }
            ++differing;
            EXPECT_TRUE(a == last || a == last + 1) << "cell " << a << " after " << last;
            EXPECT_EQ(held & want, held) << "cell " << a << " gained a 1";
            EXPECT_EQ(held & image[static_cast<std::size_t>(a)], image[static_cast<std::size_t>(a)])
                << "cell " << a << " lost a bit of the image";
        }
        EXPECT_LE(differing, 1);
        // The write got somewhere and did not finish: bytes of the image,
        // then erased cells.
        ASSERT_GT(last, 10);
        EXPECT_EQ(chip.substr(0, 10), std::string(image.begin(), image.begin() + 10));
        EXPECT_EQ(static_cast<std::uint8_t>(chip[8191]), 0xFF);

        // Free again: the lock went with the process.
        BackendOptions next;
        next.kind = BackendOptions::Kind::simulated;
        next.sim_chip = ChipType::eprom_2764;
        next.sim_image = file;
        const OpenedPort opened = open_backend(next);
        EXPECT_NE(opened.port, nullptr) << opened.error;
    }
}

} // namespace
} // namespace tarvello
