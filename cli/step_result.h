#pragma once

#include "operations/chip_messages.h"
#include "operations/chip_outcome.h"

#include <cstddef>

#include <string>

namespace tarvello {

// A chip command's outcome as the command line reports it: how the run
// ends (its exit status follows from the verdict) and the words on
// standard error.
struct StepResult {
    enum class Verdict {
        ok,
        negative,   // not empty, differs, did not program, unstable cell or read
        stopped,    // a signal stopped the loop between bytes
        port_error, // a port call failed or the board did not answer: the result means nothing
    };
    Verdict verdict = Verdict::ok;
    // For all but ok: what and where, without the command's name
    // ("differs at 0x01A3: chip 0xFF, file 0x3C").
    std::string message;

    bool ok() const { return verdict == Verdict::ok; }
};

// The terminal's words for `outcome`, with addresses and bytes in C hex
// (but a read's verdict, which both front ends word alike). Of the unstable
// cells and the differences it lists the first `most`. The backend's note
// is not in it: the run says the notes at its end.
StepResult step_result(const ChipOutcome& outcome, std::size_t most = listed_at_most);

} // namespace tarvello
