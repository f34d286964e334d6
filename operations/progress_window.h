#pragma once

#include "operations/chip_operations.h"
#include "operations/stop_signals.h"
#include "widgets/dialog_base.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarvello {

class OperationHost;

// The progress window: which chip operation runs, the chip address it has
// reached (in decimal and as the grid shows it), a bar, the time taken and
// the time left, and a Cancel button. The chip loops run inside a click
// handler, so nothing repaints this window on its own; every report
// repaints what changed at once. It has no show or hide handlers and
// leaves the main window enabled.
//
// While a loop runs the only input that reaches any window is a click or
// key on Cancel, and Escape anywhere; the rest is held back and thrown
// away when the loop ends.
class ProgressWindow : public DialogBase {
    Q_OBJECT
public:
    explicit ProgressWindow(OperationHost& host);
    ~ProgressWindow() override;

    QLabel* now_label = nullptr;         // "now"
    QLabel* operation_label = nullptr;   // the operation word, right of "now"
    QLabel* wait_label = nullptr;        // "Please wait"
    QLabel* address_caption = nullptr;   // "Current address:"
    QLabel* address_label = nullptr;     // the last chip address reported, decimal
    QLabel* hex_address_label = nullptr; // the same as the grid shows it: "$1F40"
    QProgressBar* progress_bar = nullptr;
    QLabel* time_label = nullptr; // "0:12 taken, about 0:40 left"
    QPushButton* cancel_button = nullptr;
    // Shown when a close request was refused while the operation runs.
    QLabel* close_refused_label = nullptr;

    // Sets the window caption and the operation word, makes the window
    // visible and repaints all of it before the first address is handled.
    // The loop will handle chip addresses first .. first+count-1.
    void begin_operation(const QString& caption, const QString& word, std::int32_t first = 0,
                         std::int32_t count = 0);
    // Shows `address` and repaints the labels and the bar. Then lets the
    // system repaint the windows and delivers a Cancel click or Escape, so
    // that the desktop does not take a long operation for a hung program.
    // The caller holds an OperationScope, so no command can start meanwhile.
    void show_address(std::int32_t address);
    // Pass `pass` of `passes` over the range starts: the operation word
    // says "reading, pass 2 of 2", and the bar and the time left cover all
    // passes.
    void begin_pass(int pass, int passes);
    // Hides the window; called before the result message on every path.
    void end_operation();
    // A request to close the program (or this window) came while the chip
    // operation runs: ending now would leave the chip half done and the
    // board with its voltages on, so it is refused, and the window says why.
    void refuse_close();

    // The user asked to stop (Cancel or Escape) during this operation.
    bool cancel_requested() const { return cancel_requested_; }
    void request_cancel();

protected:
    void close_refused() override { refuse_close(); }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void cancel_pressed() override { request_cancel(); }

private:
    // The operation word right of "now", the label sized to it.
    void show_word(const QString& word);
    bool input_for_cancel(QObject* watched, QEvent* event) const;

    std::int32_t first_ = 0;
    std::int32_t count_ = 0;
    QString word_;
    int passes_done_ = 0;
    int passes_ = 1;
    bool cancel_requested_ = false;
    bool filtering_ = false;
    QElapsedTimer clock_;
};

// Feeds the addresses a chip loop reports into the progress window and
// answers its stop question: Cancel, or a signal that ends the program.
class ProgressWindowSink final : public ProgressSink {
public:
    explicit ProgressWindowSink(ProgressWindow& window) : window_(window) {}
    void report(std::int32_t address) override { window_.show_address(address); }
    bool cancelled() override {
        return window_.cancel_requested() || stop_signals_flag().load(std::memory_order_relaxed);
    }

private:
    ProgressWindow& window_;
};

} // namespace tarvello
