#include "operations/board_guard.h"

#include "operations/port_setup.h"
#include "operations/stop_signals.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tarvello {

namespace {

// The words on the pipe. "Busy" carries the reset table: one byte with the
// number of writes, then a register byte (0 data, 2 control) and a value
// byte for each. A word is far below PIPE_BUF, so it arrives whole.
constexpr unsigned char busy_word = 'B';
constexpr unsigned char idle_word = 'I';
constexpr std::size_t busy_size = 2 + 2 * ResetSequence::capacity;
static_assert(ResetSequence::capacity <= 255, "the write count is one byte");
static_assert(busy_size <= PIPE_BUF, "a word must reach the guard whole");

void write_all(int fd, const char* text, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, text + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// The trace of a program killed with -9 can end inside a line: the kernel
// stops a write to a file at a page when a fatal signal is pending, and the
// trace is written in chunks that do not end at pages. The guard's lines
// start on a line of their own, so the cut one stays a visible stump.
void start_fresh_line(int fd) {
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    char last = '\n';
    if (end > 0 && ::pread(fd, &last, 1, end - 1) == 1 && last != '\n') {
        write_all(fd, "\n", 1);
    }
}

// The guard's life after fork: async-signal-safe calls and the port's own
// writes only, no memory allocated.
[[noreturn]] void run_guard(int word_fd, int ready_fd, const OpenedPort& opened,
                            const std::vector<int>& stop_signals) {
    // Ctrl+C, a hangup and the rest go to the whole process group: the
    // guard must outlive the program to see how it ended. A fault in the
    // guard ends it plainly.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (const int number : stop_signals) {
        ::sigaction(number, &ignore, nullptr);
    }
    for (const int number : {SIGPIPE, SIGXFSZ}) {
        ::sigaction(number, &ignore, nullptr);
    }
    for (const int number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        ::sigaction(number, &plain, nullptr);
    }
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
    // Seen in `ps` (and in /proc/PID/comm) as what it is.
    ::prctl(PR_SET_NAME, "tarvello-guard", 0, 0, 0);
    // Its standard input and output are not the guard's: a shell waiting
    // for the program's output to end must not wait for the guard.
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);

    int refusal = 0;
    if (opened.take_port_in_child) {
        refusal = opened.take_port_in_child();
    }
    const char ready = static_cast<char>(refusal);
    write_all(ready_fd, &ready, 1);
    ::close(ready_fd);
    if (refusal != 0) {
        ::_exit(1);
    }

    ResetSequence reset;
    bool busy = false;
    unsigned char word[busy_size];
    std::size_t have = 0;
    for (;;) {
        const ssize_t n = ::read(word_fd, word + have, sizeof word - have);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        have += static_cast<std::size_t>(n);
        // Take every whole word; a word cut by the read waits for its rest.
        std::size_t used = 0;
        while (used < have) {
            if (word[used] == idle_word) {
                busy = false;
                used += 1;
                continue;
            }
            if (have - used < 2 || have - used < 2 + 2 * std::size_t{word[used + 1]}) {
                break;
            }
            const std::size_t count = word[used + 1];
            reset.count = count <= ResetSequence::capacity ? count : 0;
            for (std::size_t i = 0; i < reset.count; ++i) {
                reset.writes[i].reg = static_cast<ResetSequence::Register>(word[used + 2 + 2 * i]);
                reset.writes[i].value = word[used + 3 + 2 * i];
            }
            busy = true;
            used += 2 + 2 * count;
        }
        std::memmove(word, word + used, have - used);
        have -= used;
    }
    if (busy && opened.board_port != nullptr && !reset.empty()) {
        reset.write_to(*opened.board_port);
        if (opened.trace_fd >= 0) {
            char text[ResetSequence::capacity * ResetSequence::trace_line_size];
            start_fresh_line(opened.trace_fd);
            write_all(opened.trace_fd, text, reset.trace_text(text, sizeof text));
        }
        write_all(STDERR_FILENO, BoardGuard::reset_note, std::strlen(BoardGuard::reset_note));
    }
    ::_exit(0);
}

} // namespace

std::unique_ptr<BoardGuard> BoardGuard::start(const OpenedPort& opened, std::string& error) {
    if (opened.board_port == nullptr) {
        error = "no port to guard";
        return nullptr;
    }
    // Made before the fork: the guard's side allocates nothing.
    const std::vector<int> stop_signals = stop_signal_numbers();
    int words[2];
    int ready[2];
    if (::pipe2(words, O_CLOEXEC) != 0) {
        error = std::string("cannot create the guard's pipe: ") + std::strerror(errno);
        return nullptr;
    }
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        error = std::string("cannot create the guard's pipe: ") + std::strerror(errno);
        ::close(words[0]);
        ::close(words[1]);
        return nullptr;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("cannot start the guard process: ") + std::strerror(errno);
        for (const int fd : {words[0], words[1], ready[0], ready[1]}) {
            ::close(fd);
        }
        return nullptr;
    }
    if (pid == 0) {
        // The write end must close here, or the guard would never see the
        // program end.
        ::close(words[1]);
        ::close(ready[0]);
        run_guard(words[0], ready[1], opened, stop_signals);
    }
    ::close(words[0]);
    ::close(ready[1]);
    // The guard is ready once it has set its signals and taken the port: a
    // program killed from here on is covered.
    char refusal = 0;
    ssize_t got;
    do {
        got = ::read(ready[0], &refusal, 1);
    } while (got < 0 && errno == EINTR);
    ::close(ready[0]);
    if (got != 1 || refusal != 0) {
        error = got == 1 ? std::string("the guard process cannot take the port: ") +
                               std::strerror(static_cast<unsigned char>(refusal))
                         : std::string("the guard process ended at its start");
        ::close(words[1]);
        return nullptr;
    }
    // A stopped or stuck guard must never hold up the program: a word that
    // finds the pipe full is dropped (the program goes on unguarded).
    const int flags = ::fcntl(words[1], F_GETFL);
    if (flags >= 0) {
        ::fcntl(words[1], F_SETFL, flags | O_NONBLOCK);
    }
    return std::unique_ptr<BoardGuard>(new BoardGuard(pid, words[1]));
}

BoardGuard::~BoardGuard() {
    ::close(word_fd_);
    // The guard holds what it inherited as long as it lives: the ppdev
    // claim, the raw I/O lock, the simulated chip's lock. A script's next
    // command, started the moment this program ends, would find the port
    // "in use" while a guard that the scheduler has not run yet still sits
    // on it. So the program waits for its guard to see the pipe close and
    // end; it does at once when the board is idle, or after its reset. A
    // guard that hangs for whatever reason is not waited for long: the
    // program's end must not depend on it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_ || (ended < 0 && errno != EINTR)) {
            return; // ended, or not ours to wait for (a forked copy)
        }
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

void BoardGuard::say(const unsigned char* word, std::size_t size) {
    ssize_t n;
    do {
        // SIGPIPE is ignored in both programs: a guard that is gone gives
        // EPIPE here, and the program goes on as it would without it.
        n = ::write(word_fd_, word, size);
    } while (n < 0 && errno == EINTR);
}

void BoardGuard::busy(const ResetSequence& sequence) {
    unsigned char word[busy_size];
    word[0] = busy_word;
    word[1] = static_cast<unsigned char>(sequence.count);
    for (std::size_t i = 0; i < sequence.count; ++i) {
        word[2 + 2 * i] = static_cast<unsigned char>(sequence.writes[i].reg);
        word[3 + 2 * i] = sequence.writes[i].value;
    }
    say(word, 2 + 2 * sequence.count);
}

void BoardGuard::idle() {
    say(&idle_word, 1);
}

} // namespace tarvello
