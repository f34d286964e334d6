// The reset table, the guard process and the crash handler on their own,
// over a port that writes each access as a line into a file, so that what
// a forked guard or a dying process gave the port is there to read after.
// Each case runs in a child of its own: the guard is that child's child,
// and the handlers are process-wide.
#include "operations/board_guard.h"
#include "operations/chip_session.h"
#include "operations/crash_reset.h"
#include "operations/port_setup.h"
#include "protocol/programmer.h"
#include "protocol/reset_sequence.h"
#include "simulator/simulated_board.h"
#include "tests/board_storage.h"
#include "tests/child_process.h"
#include "tests/signals/chip_prefix.h"
#include "tests/temp_folder.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarvello {
namespace {

// Every write as a trace line into `fd`, with nothing kept in memory.
class FilePort final : public Port {
public:
    explicit FilePort(int fd) : fd_(fd) {}
    void write_data(std::uint8_t v) override { log('D', v); }
    void write_control(std::uint8_t v) override { log('C', v); }
    std::uint8_t read_data() override { return 0xFF; }
    std::uint8_t read_status() override { return 0xFF; }
    std::uint8_t read_control() override { return 0xFF; }
    void forget_cached_state() override { log('F', 0); }

private:
    void log(char reg, std::uint8_t v) {
        static constexpr char hex[] = "0123456789ABCDEF";
        const char line[7] = {'W', ' ', reg, ' ', hex[v >> 4], hex[v & 0x0F], '\n'};
        [[maybe_unused]] const ssize_t n = ::write(fd_, line, sizeof line);
    }
    int fd_;
};

// The reset of a board as the Programmer gives it, in the exact protocol.
std::string programmer_reset(BoardMode mode, ChipType chip) {
    const testing::TempFolder dir{"tarvello-guard"};
    const int fd = ::open(dir.file("port.txt").c_str(), O_WRONLY | O_CREAT, 0600);
    FilePort port(fd);
    Programmer p(port, Protocol::exact);
    p.board_mode = mode;
    p.chip_type = chip;
    p.reset_programmer();
    ::close(fd);
    return testing::read_text(dir.file("port.txt"));
}

std::string table_text(const ResetSequence& reset) {
    char text[ResetSequence::capacity * ResetSequence::trace_line_size];
    return std::string(text, reset.trace_text(text, sizeof text));
}

TEST(ResetSequence, IsTheProgrammersResetForEveryBoardAndChip) {
    for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
        for (const ChipType chip : {ChipType::eprom_2764, ChipType::eprom_27128,
                                    ChipType::eprom_27256, ChipType::eprom_27512}) {
            SCOPED_TRACE(std::string(chip_name(chip)) + " mode " +
                         std::to_string(static_cast<int>(mode)));
            const ResetSequence reset = reset_sequence(mode, chip);
            EXPECT_FALSE(reset.empty());
            EXPECT_EQ(table_text(reset), programmer_reset(mode, chip));
        }
    }
    // No usable board: nothing to reset, nothing written.
    EXPECT_TRUE(reset_sequence(BoardMode::none, ChipType::eprom_2764).empty());
    EXPECT_TRUE(reset_sequence(BoardMode::wrong_hardware, ChipType::eprom_2764).empty());
    // A buffer too small takes whole lines only.
    char small[10];
    EXPECT_EQ(reset_sequence(BoardMode::bidirectional, ChipType::eprom_2764)
                  .trace_text(small, sizeof small),
              ResetSequence::trace_line_size);
}

// What a guard case left: the port's lines, the trace's, and stderr.
struct GuardWorld {
    const testing::TempFolder& dir;
    int port_fd = -1;
    OpenedPort opened;
    FilePort port;

    explicit GuardWorld(const testing::TempFolder& folder)
        : dir(folder),
          port_fd(::open(folder.file("port.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600)),
          port(port_fd) {
        opened.board_port = &port;
        opened.trace_fd =
            ::open(folder.file("trace.txt").c_str(), O_RDWR | O_CREAT | O_APPEND, 0600);
        const int err = ::open(folder.file("stderr.txt").c_str(), O_WRONLY | O_CREAT, 0600);
        ::dup2(err, STDERR_FILENO);
        ::close(err);
    }
    // Ends the guard the way the program's end does, and waits for it.
    std::string end(std::unique_ptr<BoardGuard> guard) {
        const pid_t pid = guard->pid();
        guard.reset();
        int status = 0;
        ::waitpid(pid, &status, 0);
        return "port: " + testing::read_text(dir.file("port.txt")) +
               "trace: " + testing::read_text(dir.file("trace.txt")) +
               "said: " + testing::read_text(dir.file("stderr.txt"));
    }
};

TEST(BoardGuard, ResetsOnlyWhenTheProgramEndsWithTheBoardBusy) {
    const ResetSequence uni = reset_sequence(BoardMode::unidirectional, ChipType::eprom_2764);
    const ResetSequence bi = reset_sequence(BoardMode::bidirectional, ChipType::eprom_27512);
    const std::string note = BoardGuard::reset_note;
    struct Case {
        const char* name;
        std::function<void(BoardGuard&)> words;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no word at all: the program ended before any command", [](BoardGuard&) {},
         "port: trace: said: "},
        {"ended during a command", [&](BoardGuard& g) { g.busy(uni); },
         "port: W F 00\n" + table_text(uni) + "trace: " + table_text(uni) + "said: " + note},
        {"ended after the command's reset",
         [&](BoardGuard& g) {
             g.busy(uni);
             g.idle();
         },
         "port: trace: said: "},
        // The last command's table counts: the chip type changed between.
        {"many commands, the last under way",
         [&](BoardGuard& g) {
             for (int i = 0; i < 50; ++i) {
                 g.busy(uni);
                 g.idle();
             }
             g.busy(bi);
         },
         "port: W F 00\n" + table_text(bi) + "trace: " + table_text(bi) + "said: " + note},
        // Ctrl+C and a hangup reach the whole process group: the guard must
        // live on to see how the program ended.
        {"the stop signals sent to the guard too",
         [&](BoardGuard& g) {
             g.busy(uni);
             for (const int sig : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGUSR1, SIGPIPE}) {
                 ::kill(g.pid(), sig);
             }
         },
         "port: W F 00\n" + table_text(uni) + "trace: " + table_text(uni) + "said: " + note},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::TempFolder dir{"tarvello-guard"};
        const auto said = testing::run_in_child([&] {
            GuardWorld world(dir);
            std::string error;
            auto guard = BoardGuard::start(world.opened, error);
            if (!guard) {
                return "no guard: " + error;
            }
            c.words(*guard);
            return world.end(std::move(guard));
        });
        EXPECT_EQ(said, c.expected);
    }
}

// A program killed with -9 in the middle of writing its trace leaves a cut
// line (the kernel stops a file write at a page): the guard's reset starts
// on a line of its own, after the stump, and a whole last line gets no
// empty one.
TEST(BoardGuard, ItsResetStartsOnALineOfItsOwn) {
    const ResetSequence uni = reset_sequence(BoardMode::unidirectional, ChipType::eprom_2764);
    for (const std::string before : {"W C 0F\nW C", "W C 0F\n"}) {
        SCOPED_TRACE(before);
        const testing::TempFolder dir{"tarvello-guard"};
        const auto trace = testing::run_in_child([&] {
            GuardWorld world(dir);
            std::string error;
            auto guard = BoardGuard::start(world.opened, error);
            if (!guard) {
                return "no guard: " + error;
            }
            [[maybe_unused]] const ssize_t n =
                ::write(world.opened.trace_fd, before.data(), before.size());
            guard->busy(uni);
            guard.reset();
            return testing::read_text(dir.file("trace.txt"));
        });
        const std::string stump_end = before.back() == '\n' ? "" : "\n";
        EXPECT_EQ(trace, before + stump_end + table_text(uni));
    }
}

// The program's end waits for its guard: a script's next command must find
// the port (and the simulated chip's lock) free, not held by a guard that
// has yet to run. Gone means reaped: a guard that ended but was not waited
// for would still be there as a zombie.
TEST(BoardGuard, IsGoneOnceTheProgramsHandleIs) {
    const testing::TempFolder dir{"tarvello-guard"};
    const auto said = testing::run_in_child([&] {
        GuardWorld world(dir);
        std::string error;
        auto guard = BoardGuard::start(world.opened, error);
        if (!guard) {
            return "no guard: " + error;
        }
        const pid_t pid = guard->pid();
        guard->busy(reset_sequence(BoardMode::bidirectional, ChipType::eprom_2764));
        guard->idle();
        guard.reset();
        return std::string(::kill(pid, 0) == -1 && errno == ESRCH ? "gone" : "still there");
    });
    EXPECT_EQ(said, "gone");
}

// A guard that cannot take the port (raw I/O without the permission in
// the child) refuses at the start, with the reason, and leaves nothing.
TEST(BoardGuard, ARefusedPortFailsTheStartWithTheReason) {
    const testing::TempFolder dir{"tarvello-guard"};
    const auto said = testing::run_in_child([&] {
        GuardWorld world(dir);
        world.opened.take_port_in_child = [] { return EPERM; };
        std::string error;
        const auto guard = BoardGuard::start(world.opened, error);
        return std::string(guard ? "started" : "refused") + ": " + error;
    });
    EXPECT_EQ(said, "refused: the guard process cannot take the port: Operation not permitted");
    OpenedPort none;
    std::string error;
    EXPECT_EQ(BoardGuard::start(none, error), nullptr);
    EXPECT_EQ(error, "no port to guard");
}

// A loop display that ignores everything.
class QuietDisplay final : public LoopDisplay {
public:
    void begin(std::int32_t, std::int32_t) override {}
    void end() override {}
    void report(std::int32_t) override {}
};

// The guard's reset reaches the board itself, not a copy: the program
// (a forked child, over a simulated board opened as the program opens it,
// chip in its file) stops itself with a pulse under way once the chip
// holds the write's first byte, is killed with kill -9 there, and this
// process, which holds the same board, reads what the guard left: Vpp off,
// no pulse, the chip deselected, every register or latch as the program's
// own reset leaves a board, and in the chip file the bytes programmed
// before the kill.
TEST(BoardGuard, ItsResetAfterKillNineLeavesTheSharedBoardIdle) {
    using namespace std::chrono_literals;
    const auto image = testing::pattern(8192, 77);
    for (const bool uni : {false, true}) {
        const BoardMode mode = uni ? BoardMode::unidirectional : BoardMode::bidirectional;
        SCOPED_TRACE(uni ? "unidirectional" : "bidirectional");
        const testing::TempFolder dir{"tarvello-guard"};
        BackendOptions options;
        options.kind = BackendOptions::Kind::simulated;
        options.sim_chip = ChipType::eprom_2764;
        options.sim_unidirectional = uni;
        options.sim_image = dir.file("chip.bin");
        OpenedPort opened = open_backend(options);
        ASSERT_NE(opened.simulated_board, nullptr) << opened.error;
        SimulatedBoard& board = *opened.simulated_board;

        // The guard inherits the write end and keeps it until it has
        // done its work: its end of file says the guard is gone.
        int gone[2];
        ASSERT_EQ(::pipe(gone), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(gone[0]);
            const int err = ::open(dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT, 0600);
            ::dup2(err, STDERR_FILENO);
            ::close(err);
            std::string error;
            opened.guard = BoardGuard::start(opened, error);
            if (!opened.guard) {
                ::_exit(2);
            }
            board.on_chip_event = [&board, &image](const PinSnapshot& pins) {
                if (pins.event == ChipEvent::pulse_start && board.chip_byte(0) == image[0]) {
                    ::raise(SIGSTOP);
                }
            };
            ChipSession session(std::move(opened));
            session.detect();
            session.programmer().chip_type = ChipType::eprom_2764;
            QuietDisplay display;
            session.write(0, 8192, image.data(), display);
            ::_exit(3); // the write ended before it was stopped
        }
        ::close(gone[1]);
        int status = 0;
        pid_t ended = 0;
        const auto give_up = std::chrono::steady_clock::now() + 30s;
        while (ended == 0 && std::chrono::steady_clock::now() < give_up) {
            ended = ::waitpid(pid, &status, WUNTRACED | WNOHANG);
            std::this_thread::sleep_for(10ms);
        }
        if (ended != pid || !WIFSTOPPED(status)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ::close(gone[0]);
            FAIL() << "the child did not stop mid-write (status " << status << ")";
        }
        // Where it stopped the board is programming: the reset has work.
        EXPECT_TRUE(board.pulse_running());
        EXPECT_TRUE(board.pins().pulse_request);
        EXPECT_TRUE(board.pins().vpp_pin1);

        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        bool guard_gone = false;
        while (!guard_gone && std::chrono::steady_clock::now() < give_up) {
            pollfd p{gone[0], POLLIN, 0};
            char c = 0;
            guard_gone = ::poll(&p, 1, 100) > 0 && ::read(gone[0], &c, 1) <= 0;
        }
        ::close(gone[0]);
        ASSERT_TRUE(guard_gone);
        EXPECT_EQ(testing::read_text(dir.file("stderr.txt")), BoardGuard::reset_note);

        const PinSnapshot pins = board.pins();
        EXPECT_FALSE(board.pulse_running());
        EXPECT_FALSE(pins.pulse_request);
        EXPECT_FALSE(pins.vpp_pin1);
        EXPECT_FALSE(pins.vpp_pin22);
        EXPECT_FALSE(pins.chip_enable_low);
        EXPECT_FALSE(pins.output_enable_low);
        SimulatedBoard fresh(mode, ChipType::eprom_2764);
        Programmer reset(fresh);
        reset.board_mode = mode;
        reset.chip_type = ChipType::eprom_2764;
        reset.reset_programmer();
        EXPECT_EQ(testing::board_storage(board), testing::board_storage(fresh));

        // The chip kept what it was given before the kill.
        const std::string chip = testing::read_text(dir.file("chip.bin"));
        ASSERT_EQ(chip.size(), 8192u);
        const std::size_t programmed = testing::check_prefix(chip, image);
        EXPECT_GE(programmed, 1u);
        EXPECT_LT(programmed, image.size());
    }
}

// A fault writes the armed reset to the port and the trace, then ends the
// process with the fault's own signal; one that faults before a board was
// found writes nothing.
TEST(CrashReset, AFaultResetsTheBoardThenEndsWithItsSignal) {
    const ResetSequence reset = reset_sequence(BoardMode::bidirectional, ChipType::eprom_27256);
    for (const int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        for (const bool armed : {true, false}) {
            SCOPED_TRACE(std::string(::strsignal(sig)) + (armed ? ", armed" : ", not armed"));
            const testing::TempFolder dir{"tarvello-crash"};
            const testing::ChildOutcome outcome = testing::run_child(
                [&] {
                    const rlimit no_core{0, 0};
                    ::setrlimit(RLIMIT_CORE, &no_core);
                    GuardWorld world(dir);
                    std::string error;
                    if (!install_crash_reset(error)) {
                        return "not installed: " + error;
                    }
                    if (armed) {
                        arm_crash_reset(world.opened.board_port, world.opened.trace_fd, reset);
                    }
                    ::raise(sig);
                    return std::string("lived on");
                },
                false);
            EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == sig)
                << outcome.how_it_ended() << " " << outcome.text;
            const std::string expected = armed ? table_text(reset) : "";
            EXPECT_EQ(testing::read_text(dir.file("port.txt")),
                      (armed ? "W F 00\n" : "") + expected);
            EXPECT_EQ(testing::read_text(dir.file("trace.txt")), expected);
        }
    }
}

} // namespace
} // namespace tarvello
