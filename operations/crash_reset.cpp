#include "operations/crash_reset.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace tarvello {

namespace {

struct CrashReset {
    Port* port = nullptr;
    int trace_fd = -1;
    ResetSequence sequence;
};

// Two slots: the one not published is filled, then published, so a
// handler that interrupts arm_crash_reset reads a whole set.
CrashReset slots[2];
std::atomic<CrashReset*> armed{nullptr};
static_assert(std::atomic<CrashReset*>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

bool installed = false;

constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Big enough for the handler and the port writes it makes, whatever
// SIGSTKSZ says on this system.
alignas(16) char crash_stack[64 * 1024];

extern "C" void on_crash(int number) {
    if (const CrashReset* reset = armed.load(); reset != nullptr && reset->port != nullptr) {
        reset->sequence.write_to(*reset->port);
        if (reset->trace_fd >= 0) {
            char text[ResetSequence::capacity * ResetSequence::trace_line_size];
            const std::size_t size = reset->sequence.trace_text(text, sizeof text);
            std::size_t done = 0;
            while (done < size) {
                const ssize_t n = ::write(reset->trace_fd, text + done, size - done);
                if (n <= 0) {
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
        }
    }
    // The handler was reset to the default on entry (SA_RESETHAND): the
    // signal now ends the process with its core dump. A fault returns to
    // the faulting instruction and raises it anew anyway.
    ::raise(number);
}

} // namespace

bool install_crash_reset(std::string& error) {
    if (installed) {
        return true;
    }
    stack_t stack{};
    stack.ss_sp = crash_stack;
    stack.ss_size = sizeof crash_stack;
    if (::sigaltstack(&stack, nullptr) != 0) {
        error = std::string("cannot set the crash handler's stack: ") + std::strerror(errno);
        return false;
    }
    struct sigaction action {};
    action.sa_handler = on_crash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (const int number : crash_signals) {
        if (::sigaction(number, &action, nullptr) != 0) {
            error = std::string("cannot install a crash handler: ") + std::strerror(errno);
            return false;
        }
    }
    installed = true;
    return true;
}

void arm_crash_reset(Port* port, int trace_fd, const ResetSequence& sequence) {
    CrashReset* next = armed.load() == &slots[0] ? &slots[1] : &slots[0];
    next->port = port;
    next->trace_fd = trace_fd;
    next->sequence = sequence;
    armed.store(next);
}

void disarm_crash_reset() {
    armed.store(nullptr);
}

} // namespace tarvello
