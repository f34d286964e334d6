// SIGTERM, SIGINT and SIGHUP sent to a program that is writing a chip, or
// idle after a write: the program ends by itself, the board idle (the trace
// ends with its reset), and the simulated chip file holds every byte that
// was programmed.
#include "protocol/programmer.h"
#include "tests/temp_folder.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tarvello {
namespace {

using namespace std::chrono_literals;

// The trace lines the board reset writes, as TracePort logs them.
class LinePort final : public Port {
public:
    std::string lines;
    void write_data(std::uint8_t v) override { log('D', v); }
    void write_control(std::uint8_t v) override { log('C', v); }
    std::uint8_t read_data() override { return 0xFF; }
    std::uint8_t read_status() override { return 0xFF; }
    std::uint8_t read_control() override { return 0xFF; }

private:
    void log(char reg, std::uint8_t v) {
        char line[16];
        std::snprintf(line, sizeof line, "W %c %02X\n", reg, static_cast<unsigned>(v));
        lines += line;
    }
};

std::string reset_lines() {
    LinePort port;
    Programmer p(port);
    p.board_mode = BoardMode::bidirectional;
    p.chip_type = ChipType::eprom_2764;
    p.reset_programmer();
    return port.lines;
}

// The child, its stdout on a pipe and its stderr in a file.
struct Child {
    pid_t pid = -1;
    int out = -1;

    Child(const testing::TempFolder& dir, int count, long pulse_us) {
        // Without a folder of its own the child would write at the root.
        if (dir.path().empty()) {
            ADD_FAILURE() << "no temporary folder";
            return;
        }
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string err = dir.file("stderr.txt");
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string image = dir.file("chip.bin");
        const std::string trace = dir.file("trace.txt");
        const std::string n = std::to_string(count);
        const std::string us = std::to_string(pulse_us);
        std::vector<char*> argv = {
            const_cast<char*>(SIGNAL_CHILD),  const_cast<char*>(image.c_str()),
            const_cast<char*>(trace.c_str()), const_cast<char*>(n.c_str()),
            const_cast<char*>(us.c_str()),    nullptr};
        EXPECT_EQ(::posix_spawn(&pid, SIGNAL_CHILD, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out = fds[0];
    }
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(out);
    }

    // Waits (at most 30 s) for the line `word` on the child's stdout.
    bool wait_for(const std::string& word) {
        if (pid < 0) {
            return false;
        }
        std::string seen;
        const auto give_up = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < give_up) {
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                continue;
            }
            char c = 0;
            if (::read(out, &c, 1) != 1) {
                return false;
            }
            seen += c;
            if (seen.find(word + "\n") != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // The exit status once it ended by itself (at most 30 s), -1 if it was
    // killed by the signal or did not end.
    int wait_exit() {
        const auto give_up = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < give_up) {
            int status = 0;
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
};

const int stop_signals[] = {SIGTERM, SIGINT, SIGHUP};

// What the chip file must hold after a write from 0 that stopped early: the
// image up to some address, at that address at most a byte on its way
// (only bits the image has at 0 cleared), erased cells after it. Returns
// the number of bytes fully programmed.
std::size_t check_prefix(const std::string& chip, const std::vector<std::uint8_t>& image) {
    std::size_t k = 0;
    while (k < image.size() && static_cast<std::uint8_t>(chip[k]) == image[k]) {
        ++k;
    }
    if (k < image.size()) {
        const auto partial = static_cast<std::uint8_t>(chip[k]);
        EXPECT_EQ(partial & image[k], image[k]) << "at " << k;
        for (std::size_t a = k + 1; a < chip.size(); ++a) {
            EXPECT_EQ(static_cast<std::uint8_t>(chip[a]), 0xFF) << "at " << a;
            if (static_cast<std::uint8_t>(chip[a]) != 0xFF) {
                break;
            }
        }
    }
    return k;
}

void expect_ends_idle(const testing::TempFolder& dir) {
    const std::string trace = testing::read_text(dir.file("trace.txt"));
    const std::string reset = reset_lines();
    ASSERT_GE(trace.size(), reset.size());
    EXPECT_EQ(trace.substr(trace.size() - reset.size()), reset);
}

struct MidCase {
    const char* name;
    int count;
    long pulse_us;
    std::chrono::milliseconds delay;
};

// Mid-write with the board's pulses a few hundred status reads long (the
// write takes seconds and the signal lands anywhere in it), and with each
// pulse lasting 20 ms (it lands in the end-of-pulse wait).
const MidCase mid_cases[] = {
    {"mid-write", 8192, -500, 300ms},
    {"mid-pulse", 64, 20000, 300ms},
};

TEST(Signals, MidWriteTheProgramStopsResetsTheBoardAndKeepsTheChip) {
    const auto full = testing::pattern(8192, 77);
    for (const MidCase& c : mid_cases) {
        for (const int sig : stop_signals) {
            SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(sig));
            const testing::TempFolder dir{"tarvello-signal"};
            Child child(dir, c.count, c.pulse_us);
            ASSERT_TRUE(child.wait_for("writing"));
            std::this_thread::sleep_for(c.delay);
            ASSERT_EQ(::kill(child.pid, sig), 0);
            EXPECT_EQ(child.wait_exit(), 128 + sig);
            expect_ends_idle(dir);
            const std::string chip = testing::read_text(dir.file("chip.bin"));
            ASSERT_EQ(chip.size(), 8192u);
            const std::vector<std::uint8_t> image(full.begin(), full.begin() + c.count);
            const std::size_t done = check_prefix(chip, image);
            EXPECT_LT(done, image.size()) << "the write ended before the signal";
            const std::string said = testing::read_text(dir.file("stderr.txt"));
            EXPECT_NE(said.find("tarvello: WRITE: "), std::string::npos) << said;
            EXPECT_NE(said.find("ending on signal " + std::to_string(sig)), std::string::npos)
                << said;
        }
    }
}

// A logout sends SIGHUP and SIGTERM close together, and an impatient user
// presses Ctrl+C twice: the signals that follow the first while the program
// stops and writes back are ignored, so the exit status is the first one's
// and nothing is cut short.
TEST(Signals, FurtherSignalsWhileTheProgramEndsAreIgnored) {
    const auto full = testing::pattern(8192, 77);
    const testing::TempFolder dir{"tarvello-signal"};
    Child child(dir, 8192, -500);
    ASSERT_TRUE(child.wait_for("writing"));
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(::kill(child.pid, SIGHUP), 0);
    for (const int later : {SIGTERM, SIGINT, SIGHUP}) {
        std::this_thread::sleep_for(1ms);
        ASSERT_EQ(::kill(child.pid, later), 0);
    }
    EXPECT_EQ(child.wait_exit(), 128 + SIGHUP);
    expect_ends_idle(dir);
    const std::string chip = testing::read_text(dir.file("chip.bin"));
    ASSERT_EQ(chip.size(), 8192u);
    check_prefix(chip, full);
    const std::string said = testing::read_text(dir.file("stderr.txt"));
    const std::string ending = "ending on signal " + std::to_string(SIGHUP);
    const std::size_t first = said.find(ending);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("ending on signal", first + 1), std::string::npos) << said;
}

// A signal after a finished write: the chip file holds all of it.
TEST(Signals, IdleAfterAWriteTheChipIsKept) {
    const auto image = testing::pattern(32, 77);
    for (const int sig : stop_signals) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        const testing::TempFolder dir{"tarvello-signal"};
        Child child(dir, 32, 0);
        ASSERT_TRUE(child.wait_for("written"));
        std::this_thread::sleep_for(50ms);
        ASSERT_EQ(::kill(child.pid, sig), 0);
        EXPECT_EQ(child.wait_exit(), 128 + sig);
        const std::string chip = testing::read_text(dir.file("chip.bin"));
        ASSERT_EQ(chip.size(), 8192u);
        EXPECT_EQ(check_prefix(chip, image), image.size());
        EXPECT_EQ(static_cast<std::uint8_t>(chip[32]), 0xFF);
        expect_ends_idle(dir);
    }
}

} // namespace
} // namespace tarvello
