#include "cli/stop_request.h"

#include <csignal>
#include <initializer_list>

namespace tarvello {

namespace {

// The one piece of state a signal handler can reach.
volatile std::sig_atomic_t first_signal = 0;

extern "C" void note_signal(int number) {
    if (first_signal == 0) {
        first_signal = number;
    }
}

} // namespace

bool install_stop_request() {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // Restart the file and port calls a signal interrupts: the loop looks at
    // the flag itself, and a save must not fail with EINTR half-way.
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        if (sigaction(number, &action, nullptr) != 0) {
            return false;
        }
    }
    return true;
}

bool stop_requested() {
    return first_signal != 0;
}

int stop_signal() {
    return first_signal;
}

} // namespace tarvello
