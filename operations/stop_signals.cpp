#include "operations/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace tarvello {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

std::atomic<bool> stop_flag{false};
std::atomic<int> first_signal{0};
int pipe_read = -1;
int pipe_write = -1;
// Set once every handler is in place: a failed sigaction leaves the pipe
// made, and the next call must try the handlers again, not report success.
bool handlers_installed = false;

// Every signal whose default action ends the process, short of the crash
// signals (a fault in the program itself, see crash_reset.h) and SIGKILL
// and SIGSTOP, which cannot be caught. A user's `kill -USR1`, a CPU-time
// limit (XCPU), a UPS daemon's PWR or Ctrl+\ (QUIT) must not leave the
// programming voltage on any more than Ctrl+C does.
constexpr int fixed_stop_signals[] = {SIGTERM, SIGINT,  SIGHUP,    SIGQUIT, SIGUSR1,
                                      SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                      SIGPWR,  SIGIO,   SIGSTKFLT, SIGSYS,  SIGTRAP};

// The real-time signals end the process by default too; their range is
// only known at run time (the C library keeps the first few for itself).
template <typename Each> void for_each_stop_signal(Each each) {
    for (const int number : fixed_stop_signals) {
        each(number);
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        each(number);
    }
}

extern "C" void on_stop_signal(int number) {
    // Only async-signal-safe work here: atomics and write().
    const int saved_errno = errno;
    int expected = 0;
    first_signal.compare_exchange_strong(expected, number);
    stop_flag.store(true);
    if (pipe_write >= 0) {
        const char byte = 1;
        // A full pipe already tells the event loop; nothing more to say.
        [[maybe_unused]] const ssize_t n = ::write(pipe_write, &byte, 1);
    }
    errno = saved_errno;
}

} // namespace

bool install_stop_signals(std::string& error) {
    if (handlers_installed) {
        return true;
    }
    if (pipe_read < 0) {
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
            error = std::string("cannot create the signal pipe: ") + std::strerror(errno);
            return false;
        }
        pipe_read = fds[0];
        pipe_write = fds[1];
    }

    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // While one runs the others wait, so first_signal is set once.
    for_each_stop_signal([&](int number) { sigaddset(&action.sa_mask, number); });
    // System calls the signal lands in (a port ioctl, a write) go on.
    action.sa_flags = SA_RESTART;
    bool all_installed = true;
    for_each_stop_signal([&](int number) {
        if (all_installed && ::sigaction(number, &action, nullptr) != 0) {
            error = "cannot install a signal handler for signal " + std::to_string(number) + ": " +
                    std::strerror(errno);
            all_installed = false;
        }
    });
    if (!all_installed) {
        return false;
    }
    // A reader that went away (a closed `| head`, a gone terminal) and a
    // file written past the file-size limit (ulimit -f) must fail the one
    // write with EPIPE or EFBIG, which the program reports, not end the
    // program wherever it is.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int number : {SIGPIPE, SIGXFSZ}) {
        if (::sigaction(number, &ignore, nullptr) != 0) {
            error = std::string("cannot ignore a signal: ") + std::strerror(errno);
            return false;
        }
    }
    handlers_installed = true;
    return true;
}

std::vector<int> stop_signal_numbers() {
    std::vector<int> numbers;
    for_each_stop_signal([&](int number) { numbers.push_back(number); });
    return numbers;
}

const std::atomic<bool>& stop_signals_flag() {
    return stop_flag;
}

int stop_signal_number() {
    return first_signal.load();
}

int stop_signals_fd() {
    return pipe_read;
}

void drain_stop_signals() {
    if (pipe_read < 0) {
        return;
    }
    char bytes[64];
    while (::read(pipe_read, bytes, sizeof bytes) > 0) {
    }
}

} // namespace tarvello
