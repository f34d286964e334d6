// The stop-signal plumbing itself: the handlers' flags, the pipe the event
// loop watches, and what the install says when the system refuses. The
// handlers are process-wide, so each case runs in a child of its own.
#include "operations/stop_signals.h"
#include "tests/child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tarvello {
namespace {

std::string in_child(const std::function<std::string()>& body) {
    const testing::ChildOutcome outcome = testing::run_child(body, false);
    EXPECT_TRUE(outcome.exited_cleanly()) << outcome.how_it_ended();
    return outcome.text;
}

TEST(StopSignals, PlumbingFailuresAndTheHandlersFlags) {
    struct Case {
        const char* name;
        std::function<std::string()> body;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // A signal that lands in a port ioctl or a file write must not make
        // it fail with EINTR: Ctrl+C would show as a port or file error.
        {"handlers restart the system calls they interrupt",
         [] {
             std::string error;
             if (!install_stop_signals(error)) {
                 return "install failed: " + error;
             }
             std::string wrong;
             for (const int number : stop_signal_numbers()) {
                 struct sigaction now {};
                 ::sigaction(number, nullptr, &now);
                 if (now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN ||
                     (now.sa_flags & SA_RESTART) == 0) {
                     wrong += std::to_string(number) + " ";
                 }
             }
             return wrong.empty() ? std::string("all restart") : "not handled: " + wrong;
         },
         "all restart"},
        // Every signal whose default ends the process is handled, the crash
        // signals and the two uncatchable ones aside; PIPE and XFSZ are
        // ignored, so a gone reader or a file-size limit fails one write.
        {"the signals taken, and the two ignored",
         [] {
             std::string error;
             if (!install_stop_signals(error)) {
                 return "install failed: " + error;
             }
             const std::vector<int> taken = stop_signal_numbers();
             std::string said;
             for (const int number :
                  {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR}) {
                 if (std::find(taken.begin(), taken.end(), number) == taken.end()) {
                     said += "missing " + std::to_string(number) + "; ";
                 }
             }
             for (const int number : {SIGSEGV, SIGABRT, SIGKILL, SIGSTOP, SIGCHLD, SIGPIPE}) {
                 if (std::find(taken.begin(), taken.end(), number) != taken.end()) {
                     said += "taken " + std::to_string(number) + "; ";
                 }
             }
             if (std::find(taken.begin(), taken.end(), SIGRTMAX) == taken.end()) {
                 said += "no real-time signals; ";
             }
             for (const int number : {SIGPIPE, SIGXFSZ}) {
                 struct sigaction now {};
                 ::sigaction(number, nullptr, &now);
                 said += now.sa_handler == SIG_IGN ? "ignored " : "not ignored ";
             }
             return said;
         },
         "ignored ignored "},
        // Without a pipe there is no way to tell the event loop; the install
        // says why and leaves the signals as they were.
        {"no file descriptor left for the pipe",
         [] {
             const rlimit none{0, 0};
             ::setrlimit(RLIMIT_NOFILE, &none);
             std::string error;
             const bool installed = install_stop_signals(error);
             struct sigaction now {};
             ::sigaction(SIGINT, nullptr, &now);
             return std::string(installed ? "installed" : "refused") + "; " + error + "; " +
                    (now.sa_handler == SIG_DFL ? "default handler" : "handler changed") + "; fd " +
                    std::to_string(stop_signals_fd());
         },
         "refused; cannot create the signal pipe: Too many open files; default handler; fd -1"},
        // The window's notifier fires while the pipe holds bytes: drained, it
        // is empty, and a read says so at once (non-blocking).
        {"drain empties the pipe",
         [] {
             std::string error;
             if (!install_stop_signals(error)) {
                 return "install failed: " + error;
             }
             for (int i = 0; i < 3; ++i) {
                 ::raise(SIGINT);
             }
             drain_stop_signals();
             char byte = 0;
             errno = 0;
             const ssize_t got = ::read(stop_signals_fd(), &byte, 1);
             return std::to_string(got) + " " +
                    (errno == EAGAIN ? "EAGAIN" : std::strerror(errno)) + "; signal " +
                    std::to_string(stop_signal_number());
         },
         "-1 EAGAIN; signal " + std::to_string(SIGINT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(in_child(c.body), c.expected);
    }
}

// A blocking call the signal lands in goes on to its end: a read of a pipe
// that another thread fills after a burst of SIGINTs at the reading thread.
TEST(StopSignals, ABlockingCallGoesOnThroughTheSignal) {
    const std::string said = in_child([] {
        std::string error;
        if (!install_stop_signals(error)) {
            return "install failed: " + error;
        }
        int fds[2];
        if (::pipe(fds) != 0) {
            return std::string("pipe failed");
        }
        const pthread_t reader = ::pthread_self();
        std::thread sender([&] {
            for (int i = 0; i < 200; ++i) {
                ::pthread_kill(reader, SIGINT);
                std::this_thread::yield();
                ::usleep(200);
            }
            const char byte = 'x';
            [[maybe_unused]] const ssize_t n = ::write(fds[1], &byte, 1);
        });
        char byte = 0;
        const ssize_t got = ::read(fds[0], &byte, 1);
        const int saved = errno;
        sender.join();
        return got == 1 ? std::string(1, byte) : std::string("read: ") + std::strerror(saved);
    });
    EXPECT_EQ(said, "x");
}

} // namespace
} // namespace tarvello
