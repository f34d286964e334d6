#pragma once

namespace tarvello {

// SIGINT (Ctrl+C), SIGTERM and SIGHUP must not end tarvello-cli in the middle
// of a chip operation: the board would stay as the loop left it, perhaps
// with the programming voltage on. The handlers only note the signal; the
// loop stops between bytes, the board is reset, and the program ends with
// 128 + the signal's number.

// Installs the handlers. False with errno set when the system refuses.
bool install_stop_request();

// True once one of the signals came; it stays true.
bool stop_requested();

// The signal that came first, 0 before any.
int stop_signal();

} // namespace tarvello
