#pragma once

#include "cli/terminal_progress.h"
#include "operations/board_detection.h"
#include "operations/chip_operations.h"
#include "operations/port_setup.h"
#include "protocol/programmer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tarvello {

// The verdict of one chip loop as the command line reports it.
struct StepResult {
    enum class Verdict {
        ok,
        negative,   // not empty, differs, did not program, unstable cell
        stopped,    // a signal stopped the loop between bytes
        port_error, // a port call failed: the result means nothing
    };
    Verdict verdict = Verdict::ok;
    // For all but ok: what and where, without the command's name
    // ("differs at 0x01A3: chip 0xFF, file 0x3C").
    std::string message;

    bool ok() const { return verdict == Verdict::ok; }
};

// The board for one run of tarvello-cli: the opened port, the detection,
// and the chip loops run over it. Each loop ends with the board reset, so
// whatever stops it leaves the programming voltage off.
class ChipSession {
public:
    ChipSession(const BackendOptions& options, ChipType chip);
    ~ChipSession();
    ChipSession(const ChipSession&) = delete;
    ChipSession& operator=(const ChipSession&) = delete;

    // False when the port could not be opened or no usable board answers;
    // problem() says why.
    bool ready() const { return board_usable(detection_.usable); }
    const std::string& problem() const { return detection_.problem; }
    // True when a board answered the probe, usable or not.
    bool board_answered() const { return detection_.detected != BoardMode::none; }
    // "Bidirectional mode" and what the port is, for info and --verbose.
    std::string description() const;

    StepResult blank(TerminalProgress& progress);
    StepResult read(std::int32_t start, std::int32_t count, std::uint8_t* dest,
                    TerminalProgress& progress);
    StepResult write(std::int32_t start, std::int32_t count, const std::uint8_t* source,
                     TerminalProgress& progress);
    StepResult verify(std::int32_t start, std::int32_t count, const std::uint8_t* source,
                      TerminalProgress& progress);

    // Releases the board: writes the simulated chip back to its image file
    // and the rest of the trace. Empty on success, else the reason. Runs
    // once; the destructor runs it when nobody did.
    std::string finish();

    // What the backend had to say after the operations so far (a trace
    // that stopped, a failed write-back of the simulated chip); empties it.
    std::string take_notes();

private:
    // The loop's `result`, unless the board around it says otherwise: it
    // did not answer before (the loop did not run) or after, or a port call
    // failed in the reset. Collects what the backend had to say.
    StepResult judged(const BoardRun& run, StepResult result, const char* doing);

    OpenedPort opened_;
    std::unique_ptr<Programmer> programmer_;
    BoardDetection detection_;
    bool finished_ = false;
    std::string notes_;
};

} // namespace tarvello
