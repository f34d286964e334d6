#pragma once

namespace tarvello {

class TarvelloApp;

// Runs the event loop until the program ends, then writes back what the
// port keeps (the simulated chip, the rest of the trace) and releases it.
//
// SIGTERM, SIGINT and SIGHUP (logout, a closed terminal, `kill`) end the
// program as Exit with "No" does: a running chip operation stops first (a
// pulse under way is ended, the board reset), then the windows go and the
// write-back runs. Returns the exit code: 128 + the signal's number after a
// signal, 1 when the write-back failed, else what the event loop returned.
int run_program(TarvelloApp& app);

} // namespace tarvello
