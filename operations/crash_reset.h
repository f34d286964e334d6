#pragma once

#include "ports/port.h"
#include "protocol/reset_sequence.h"

#include <string>

namespace tarvello {

// A fault in the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, or
// SIGABRT from a failed assertion) ends it wherever it is, perhaps with the
// programming voltage on and a pulse requested. These handlers first write
// the board's reset straight to the port, then let the signal take its
// default action, so a core dump still comes.
//
// The handler can build nothing, so the reset is worked out beforehand:
// arm_crash_reset hands it the board's reset table (see ResetSequence),
// the port below the trace and the trace file, and the handler only walks
// the table. A second fault inside the handler ends the program at once
// (the handlers reset themselves on entry); the guard process covers that.
//
// Process-wide by nature, like the stop signals.

// Installs the handlers, on an alternate stack of their own so that a
// stack overflow is handled too. False, with the reason, when the system
// refuses; calling it again does nothing.
bool install_crash_reset(std::string& error);

// What a crash from now on writes: `sequence` to `port`, and its trace
// lines to `trace_fd` (-1: no trace). A null port or an empty sequence
// writes nothing. May be called again at any time; the handler sees either
// the old or the new set, never a mix.
void arm_crash_reset(Port* port, int trace_fd, const ResetSequence& sequence);
// Nothing to write any more: the port is about to go.
void disarm_crash_reset();

} // namespace tarvello
