#pragma once

#include "operations/chip_outcome.h"

#include <QString>

#include <functional>

namespace tarvello {

class ChipSession;
class LoopDisplay;
class OperationHost;

// When the hourglass goes on: the empty test and the read set it once their
// window is up, the write and the compare just before they fill it in.
enum class Hourglass { after_window, before_window };

// One chip command as the progress window shows it.
struct ChipCommand {
    QString caption;
    QString word;
    Hourglass hourglass = Hourglass::after_window;
};

// Runs one chip command of the host's session (`command` calls one of its
// chip commands with the display it is given), with the progress window up,
// the hourglass on and every command held off while the loop runs. On every
// path the window is hidden and the cursor restored before this returns,
// so the caller's result message comes last. The hardware status shows
// "NO HARDWARE!" while the board does not answer.
ChipOutcome run_chip_command(OperationHost& host, const ChipCommand& command,
                             const std::function<ChipOutcome(ChipSession&, LoopDisplay&)>& run);

// The outcome's message for the message dialog (chip_message); empty for a
// read that went well.
QString outcome_text(const ChipOutcome& outcome);

// The empty test command (toolbar "Empty Test", menu "&Empty test"): every
// address of the chosen chip type is read six times; the outcome goes to the
// message dialog under "EMPTY TEST".
void run_empty_test(OperationHost& host);

} // namespace tarvello
