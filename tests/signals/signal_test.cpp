// Every way a running window program can end, sent to it as a desktop
// session, a terminal, a user or the kernel sends it: a child process runs
// a chip command on the simulated board and the test ends it at chosen
// moments, then reads what it left behind. A signal that can be caught
// ends the program by itself (exit status 128 + the signal), the board idle
// (the trace ends with its reset) and the simulated chip file holding every
// byte that was programmed; `kill -9` and a crash leave the reset to the
// guard process and the crash handler.
#include "operations/board_guard.h"
#include "operations/stop_signals.h"
#include "protocol/programmer.h"
#include "protocol/reset_sequence.h"
#include "tests/signals/chip_prefix.h"
#include "tests/temp_folder.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <set>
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

// The trace lines a reset writes, as TracePort logs them.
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

BoardMode mode_of(const std::string& mode) {
    return mode == "uni" ? BoardMode::unidirectional : BoardMode::bidirectional;
}

// The program's own reset, as the orderly path gives it.
std::string program_reset(const std::string& mode) {
    LinePort port;
    Programmer p(port);
    p.board_mode = mode_of(mode);
    p.chip_type = ChipType::eprom_2764;
    p.reset_programmer();
    return port.lines;
}

// The reset the guard and the crash handler give.
std::string table_reset(const std::string& mode) {
    const ResetSequence reset = reset_sequence(mode_of(mode), ChipType::eprom_2764);
    char text[ResetSequence::capacity * ResetSequence::trace_line_size];
    return std::string(text, reset.trace_text(text, sizeof text));
}

struct ChildRun {
    std::string command = "write"; // write, read, empty or dialog
    std::string mode = "bi";
    int count = 8192;
    long pulse_us = -500;
    long crash_after = -1;
};

// The child, its stdout on a pipe and its stderr in a file.
struct Child {
    pid_t pid = -1;
    int out = -1;
    int status = 0;

    Child(const testing::TempFolder& dir, const ChildRun& run) {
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
        std::vector<std::string> args = {
            SIGNAL_CHILD, dir.file("chip.bin"),      dir.file("trace.txt"),       run.command,
            run.mode,     std::to_string(run.count), std::to_string(run.pulse_us)};
        if (run.crash_after >= 0) {
            args.push_back(std::to_string(run.crash_after));
        }
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        // A deliberate fault is the program's to handle: AddressSanitizer
        // would otherwise report it and end the child its own way.
        std::vector<std::string> env_text;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) {
                env_text.emplace_back(*e);
            }
        }
        const char* asan = std::getenv("ASAN_OPTIONS");
        env_text.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                           ":handle_segv=0:handle_abort=0");
        std::vector<char*> env;
        for (std::string& e : env_text) {
            env.push_back(e.data());
        }
        env.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid, SIGNAL_CHILD, &actions, nullptr, argv.data(), env.data()), 0);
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

    // Waits (at most 30 s) for the child to end, and then for its guard:
    // the guard holds the child's stdout until it has done its work.
    bool wait_end() {
        const auto give_up = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < give_up) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pid = -1;
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        if (pid != -1) {
            return false;
        }
        char rest[256];
        while (std::chrono::steady_clock::now() < give_up) {
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0 && ::read(out, rest, sizeof rest) <= 0) {
                return true;
            }
        }
        return false;
    }
    // The exit status once it ended by itself, -1 if a signal ended it.
    int exit_status() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    int end_signal() const { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }
};

using testing::check_prefix;

void expect_trace_ends_with(const testing::TempFolder& dir, const std::string& reset) {
    const std::string trace = testing::read_text(dir.file("trace.txt"));
    ASSERT_GE(trace.size(), reset.size());
    EXPECT_EQ(trace.substr(trace.size() - reset.size()), reset)
        << "the trace ends: " << trace.substr(trace.size() - reset.size());
}

// No temporary file of a save, no core file: only what the run was given.
void expect_nothing_left(const testing::TempFolder& dir) {
    const std::set<std::string> known = {"chip.bin", "trace.txt", "stderr.txt", "home"};
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(known.count(name) == 1) << "left behind: " << name;
    }
}

// The orderly path: every signal that can be caught, each command and both
// board modes. Every signal is sent during a write; the other commands and
// the unidirectional board get a few of every kind (a terminal's, a user's,
// a timer's, a real-time one).
struct OrderlyCase {
    ChildRun run;
    std::vector<int> signals;
};

std::vector<OrderlyCase> orderly_cases() {
    const std::vector<int> few = {SIGTERM, SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN};
    // Reads wait 20 us at each port read, so a read and the empty test of
    // a 2764 take seconds.
    return {
        {{"write", "bi", 8192, -500, -1}, stop_signal_numbers()},
        {{"write", "bi", 64, 20000, -1}, few}, // lands in the end-of-pulse wait
        {{"write", "uni", 8192, -500, -1}, few},
        {{"read", "bi", 8192, 20, -1}, few},
        {{"read", "uni", 8192, 20, -1}, few},
        {{"empty", "bi", 0, 20, -1}, few},
        {{"empty", "uni", 0, 20, -1}, few},
        {{"dialog", "bi", 0, 0, -1}, few},
        {{"dialog", "uni", 0, 0, -1}, few},
    };
}

TEST(Signals, EveryCatchableSignalStopsTheCommandResetsTheBoardAndKeepsTheChip) {
    const auto full = testing::pattern(8192, 77);
    for (const OrderlyCase& c : orderly_cases()) {
        for (const int sig : c.signals) {
            SCOPED_TRACE(c.run.command + " (" + c.run.mode + "), signal " + std::to_string(sig) +
                         " (" + ::strsignal(sig) + ")");
            const testing::TempFolder dir{"tarvello-signal"};
            Child child(dir, c.run);
            ASSERT_TRUE(child.wait_for("running"));
            std::this_thread::sleep_for(300ms);
            ASSERT_EQ(::kill(child.pid, sig), 0);
            ASSERT_TRUE(child.wait_end());
            EXPECT_EQ(child.exit_status(), 128 + sig);
            expect_trace_ends_with(dir, program_reset(c.run.mode));
            expect_nothing_left(dir);
            const std::string said = testing::read_text(dir.file("stderr.txt"));
            EXPECT_NE(said.find("ending on signal " + std::to_string(sig)), std::string::npos)
                << said;
            // The program reset the board itself: the guard has nothing to say.
            EXPECT_EQ(said.find(BoardGuard::reset_note), std::string::npos) << said;
            if (c.run.command == "write") {
                EXPECT_NE(said.find("tarvello: WRITE: "), std::string::npos) << said;
                const std::string chip = testing::read_text(dir.file("chip.bin"));
                ASSERT_EQ(chip.size(), 8192u);
                const std::vector<std::uint8_t> image(full.begin(), full.begin() + c.run.count);
                EXPECT_LT(check_prefix(chip, image), image.size())
                    << "the write ended before the signal";
            }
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
    Child child(dir, ChildRun{});
    ASSERT_TRUE(child.wait_for("running"));
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(::kill(child.pid, SIGHUP), 0);
    for (const int later : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR2}) {
        std::this_thread::sleep_for(1ms);
        ASSERT_EQ(::kill(child.pid, later), 0);
    }
    ASSERT_TRUE(child.wait_end());
    EXPECT_EQ(child.exit_status(), 128 + SIGHUP);
    expect_trace_ends_with(dir, program_reset("bi"));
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
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGPWR}) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        const testing::TempFolder dir{"tarvello-signal"};
        Child child(dir, ChildRun{"write", "bi", 32, 0, -1});
        ASSERT_TRUE(child.wait_for("done"));
        std::this_thread::sleep_for(50ms);
        ASSERT_EQ(::kill(child.pid, sig), 0);
        ASSERT_TRUE(child.wait_end());
        EXPECT_EQ(child.exit_status(), 128 + sig);
        const std::string chip = testing::read_text(dir.file("chip.bin"));
        ASSERT_EQ(chip.size(), 8192u);
        EXPECT_EQ(check_prefix(chip, image), image.size());
        EXPECT_EQ(static_cast<std::uint8_t>(chip[32]), 0xFF);
        expect_trace_ends_with(dir, program_reset("bi"));
    }
}

// What no handler sees: `kill -9` during each command, and a fault in the
// middle of one. The guard resets the board (the trace ends with its
// reset table) and says so; the crash handler resets it before the fault
// ends the program, so the guard's reset follows its own. While only a
// dialog is open the board is idle: the guard stays silent, and the trace
// on disk ends with the program's own reset after the detection. The
// chip lives in its file as it is programmed, so the file holds exactly
// what the chip did when the program ended: a write's bytes up to there
// (a write is killed once the chip holds its first byte, and the fault
// comes hundreds of bytes in), and nothing at all after a read, the empty
// test or a dialog.
TEST(Signals, AKilledOrCrashedProgramLeavesTheBoardToItsGuard) {
    struct Case {
        ChildRun run;
        int end_signal; // what ends the child: SIGKILL from the test, or its own SIGSEGV
        bool guard_resets;
    };
    const Case cases[] = {
        {{"write", "bi", 8192, -500, -1}, SIGKILL, true},
        {{"write", "uni", 8192, -500, -1}, SIGKILL, true},
        {{"write", "bi", 64, 20000, -1}, SIGKILL, true},
        {{"read", "bi", 8192, 20, -1}, SIGKILL, true},
        {{"read", "uni", 8192, 20, -1}, SIGKILL, true},
        {{"empty", "bi", 0, 20, -1}, SIGKILL, true},
        {{"empty", "uni", 0, 20, -1}, SIGKILL, true},
        {{"dialog", "bi", 0, 0, -1}, SIGKILL, false},
        {{"dialog", "uni", 0, 0, -1}, SIGKILL, false},
        // The fault lands a few hundred bytes after the first.
        {{"write", "bi", 8192, 0, 20000}, SIGSEGV, true},
        {{"write", "uni", 8192, 0, 20000}, SIGSEGV, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run.command + " (" + c.run.mode + "), " + ::strsignal(c.end_signal));
        const testing::TempFolder dir{"tarvello-signal"};
        Child child(dir, c.run);
        ASSERT_TRUE(child.wait_for("running"));
        const bool writes = c.run.command == "write";
        if (c.end_signal == SIGKILL) {
            if (writes) {
                ASSERT_TRUE(child.wait_for("programmed"));
            } else {
                std::this_thread::sleep_for(300ms);
            }
            ASSERT_EQ(::kill(child.pid, SIGKILL), 0);
        }
        ASSERT_TRUE(child.wait_end());
        EXPECT_EQ(child.end_signal(), c.end_signal);
        const std::string said = testing::read_text(dir.file("stderr.txt"));
        expect_nothing_left(dir);
        const std::string chip = testing::read_text(dir.file("chip.bin"));
        ASSERT_EQ(chip.size(), 8192u);
        const auto full = testing::pattern(8192, 77);
        const std::vector<std::uint8_t> image(full.begin(),
                                              full.begin() + (writes ? c.run.count : 0));
        const std::size_t programmed = check_prefix(chip, image);
        if (writes) {
            EXPECT_GE(programmed, 1u);
            EXPECT_LT(programmed, image.size()) << "the write ended before the program did";
        }
        const std::string note = BoardGuard::reset_note;
        if (!c.guard_resets) {
            EXPECT_EQ(said.find(note), std::string::npos) << said;
            expect_trace_ends_with(dir, program_reset(c.run.mode));
            continue;
        }
        // Said once, last: the guard outlives the program.
        ASSERT_GE(said.size(), note.size()) << said;
        EXPECT_EQ(said.substr(said.size() - note.size()), note) << said;
        EXPECT_EQ(said.find(note), said.size() - note.size()) << said;
        std::string reset = table_reset(c.run.mode);
        if (c.end_signal == SIGSEGV) {
            reset += reset;
        }
        expect_trace_ends_with(dir, reset);
    }
}

// A reader that went away (SIGPIPE) and the file-size limit (SIGXFSZ) fail
// one write, which the program reports; they do not end it. The window
// program died of SIGPIPE.
TEST(Signals, PipeAndFileSizeSignalsLeaveTheProgramRunning) {
    const testing::TempFolder dir{"tarvello-signal"};
    Child child(dir, ChildRun{"dialog", "bi", 0, 0, -1});
    ASSERT_TRUE(child.wait_for("done"));
    for (const int sig : {SIGPIPE, SIGXFSZ}) {
        ASSERT_EQ(::kill(child.pid, sig), 0);
    }
    std::this_thread::sleep_for(200ms);
    int status = 0;
    EXPECT_EQ(::waitpid(child.pid, &status, WNOHANG), 0) << "the program ended";
    ASSERT_EQ(::kill(child.pid, SIGTERM), 0);
    ASSERT_TRUE(child.wait_end());
    EXPECT_EQ(child.exit_status(), 128 + SIGTERM);
}

// The guard's silence when the program ends as it should: after a write,
// Exit answered "No" (nothing kept, nothing asked again). The guard is gone
// with the program (the child's output closes), and said nothing.
TEST(Signals, TheGuardIsSilentWhenTheProgramEndsNormally) {
    const testing::TempFolder dir{"tarvello-signal"};
    Child child(dir, ChildRun{"exit-no", "bi", 32, 0, -1});
    ASSERT_TRUE(child.wait_for("done"));
    ASSERT_TRUE(child.wait_end());
    EXPECT_EQ(child.exit_status(), 0);
    const std::string said = testing::read_text(dir.file("stderr.txt"));
    EXPECT_EQ(said.find(BoardGuard::reset_note), std::string::npos) << said;
    expect_trace_ends_with(dir, program_reset("bi"));
    expect_nothing_left(dir);
}

} // namespace
} // namespace tarvello
