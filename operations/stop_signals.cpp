#include "operations/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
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

constexpr int stop_signals[] = {SIGTERM, SIGINT, SIGHUP};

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
    for (const int number : stop_signals) {
        // While one runs the others wait, so first_signal is set once.
        sigaddset(&action.sa_mask, number);
    }
    // System calls the signal lands in (a port ioctl, a write) go on.
    action.sa_flags = SA_RESTART;
    for (const int number : stop_signals) {
        if (::sigaction(number, &action, nullptr) != 0) {
            error = std::string("cannot install a signal handler: ") + std::strerror(errno);
            return false;
        }
    }
    handlers_installed = true;
    return true;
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
