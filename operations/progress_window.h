#pragma once

#include "operations/chip_operations.h"
#include "widgets/dialog_base.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;

namespace tarvello {

class TarvelloApp;

// The progress window: which chip operation runs and the chip address it
// has reached. The chip loops run inside a click handler, so nothing
// repaints this window on its own; every change is repainted at once.
// It has no show or hide handlers and leaves the main window enabled.
class ProgressWindow : public DialogBase {
    Q_OBJECT
public:
    explicit ProgressWindow(TarvelloApp& app);

    QLabel* now_label = nullptr;       // "now"
    QLabel* operation_label = nullptr; // the operation word, right of "now"
    QLabel* wait_label = nullptr;      // "Please wait"
    QLabel* address_caption = nullptr; // "Current address:"
    QLabel* address_label = nullptr;   // the last chip address reported
    // Shown when a close request was refused while the operation runs.
    QLabel* close_refused_label = nullptr;

    // Sets the window caption and the operation word, makes the window
    // visible and repaints all of it before the first address is handled.
    void begin_operation(const QString& caption, const QString& word);
    // Shows `address` in address_label and repaints only that label. Then lets the
    // system repaint the windows, without delivering any input, so that the
    // desktop does not take a long operation for a hung program. The caller
    // holds an OperationScope, so no command can start meanwhile.
    void show_address(std::int32_t address);
    // Hides the window; called before the result message on every path.
    void end_operation();
    // A request to close the program (or this window) came while the chip
    // operation runs: ending now would leave the chip half done and the
    // board with its voltages on, so it is refused, and the window says why.
    void refuse_close();

protected:
    void close_refused() override { refuse_close(); }
};

// Feeds the addresses a chip loop reports into the progress window.
class ProgressWindowSink final : public ProgressSink {
public:
    explicit ProgressWindowSink(ProgressWindow& window) : window_(window) {}
    void report(std::int32_t address) override { window_.show_address(address); }

private:
    ProgressWindow& window_;
};

// The reason the port failed during the last operation, empty when every
// register access went through. The board protocol has no error path of
// its own, so the operations ask after their loop and report such a
// failure instead of a result that was never really measured.
std::string port_failure(const TarvelloApp& app);

// The message text for a port failure.
QString port_failure_text(const std::string& reason);

// The result message of a chip loop: `message` (from chip_messages.h),
// unless the port failed after the loop (`failure` set, `loop_met_it`
// false), when the port's failure is all that can be said.
QString result_text(const std::string& failure, bool loop_met_it, const std::string& message);

// When the hourglass goes on: the empty test and the read set it once their
// window is up, the write and the compare just before they fill it in.
enum class Hourglass { after_window, before_window };

// Runs one chip loop, `loop`, with the progress window up under `caption`
// and `word`, the hourglass on and every command held off. On every path
// the window is hidden, the cursor restored and the board put idle before
// this returns, so the caller's result message comes last. Returns the
// port's failure reason (see port_failure), empty when every register
// access went through.
std::string run_chip_operation(TarvelloApp& app, const QString& caption, const QString& word,
                               Hourglass hourglass, const std::function<void(ProgressSink&)>& loop);

// The empty test command (toolbar "Empty Test", menu "&Empty test"): every
// address of the chosen chip type is read six times; the outcome goes to the
// message dialog under "EMPTY TEST".
void run_empty_test(TarvelloApp& app);

} // namespace tarvello
