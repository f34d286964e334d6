#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace tarvello {

// SIGTERM, SIGINT, SIGHUP (a logout, a closed terminal, `kill`) and every
// other signal whose default ends the process (QUIT, USR1, ALRM, XCPU, PWR,
// the real-time signals, ...) must not end the program in the middle of a chip operation: the board
// would stay powered, perhaps with the programming voltage on, and the simulated chip and the end
// of a trace would be lost. The handler therefore only raises a flag and writes one byte into a
// pipe; the program does the rest itself:
//
//   - the chip loops see the flag between bytes (let ProgressSink::cancelled
//     return stop_signals_flag()) and the end-of-pulse wait within a pulse
//     (set Programmer::interrupt = &stop_signals_flag());
//   - an event loop watches stop_signals_fd() (QSocketNotifier, poll) to
//     learn of a signal that came while no loop ran;
//   - either way the program then resets the board, writes back what it
//     keeps and ends with exit code 128 + stop_signal_number().
//
// Further signals while that runs are ignored: the handlers stay installed
// and raising the flag twice changes nothing.
//
// This is process-wide state by nature (a signal handler can reach nothing
// else), so it lives here and nowhere else.

// Installs the handlers, creates the pipe, and ignores SIGPIPE and SIGXFSZ
// (their writes then fail with EPIPE / EFBIG, which the callers report).
// False, with the reason in `error`, when the system refuses; calling it
// again does nothing.
bool install_stop_signals(std::string& error);

// The signals that take this path, in the order they are installed.
std::vector<int> stop_signal_numbers();

// Raised by the first of the signals; never lowered.
const std::atomic<bool>& stop_signals_flag();

// The signal that raised the flag, 0 before any.
int stop_signal_number();

// The pipe's read end (non-blocking, close-on-exec), -1 before install. It
// becomes readable when a signal arrives; drain_stop_signals() empties it.
int stop_signals_fd();
void drain_stop_signals();

} // namespace tarvello
