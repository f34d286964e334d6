#include "operations/progress_window.h"

#include "widgets/ui_style.h"

#include "operations/chip_messages.h"
#include "operations/chip_operations.h"
#include "shell/main_window.h"
#include "shell/tarvello_app.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>

namespace tarvello {

ProgressWindow::ProgressWindow(TarvelloApp& app)
    : DialogBase(app.main_window.get(), QStringLiteral("Programming"), 195, 107, BorderIcons::none,
                 arial_font(13, true)) {
    now_label = make_label(this, QStringLiteral("now"), 14, 18, 27, 16);
    // Sizes itself to its text; 4 pixels wide while empty.
    operation_label = make_label(this, QString(), 50, 18, 4, 16);
    wait_label = make_label(this, QStringLiteral("Please wait"), 14, 44, 81, 16);
    address_caption = make_label(this, QStringLiteral("Current address:"), 14, 72, 104, 16);
    // Fixed size: it does not grow or shrink with the address shown.
    address_label = make_label(this, QStringLiteral("65536"), 122, 72, 35, 16);
    close_refused_label = make_label(
        this, QStringLiteral("Please wait: the chip operation must finish first"), 14, 96, 167, 48);
    close_refused_label->setWordWrap(true);
    close_refused_label->setVisible(false);
}

void ProgressWindow::refuse_close() {
    // Said once: later requests find the notice already up.
    if (close_refused_label->isVisible()) {
        return;
    }
    setFixedSize(width(), close_refused_label->geometry().bottom() + 8);
    close_refused_label->setVisible(true);
    // Painted at the loop's next report, which lets repaints through.
    update();
}

void ProgressWindow::begin_operation(const QString& caption, const QString& word) {
    close_refused_label->setVisible(false);
    setFixedSize(width(), 107);
    operation_label->setText(word);
    operation_label->adjustSize();
    operation_label->resize(operation_label->width(), 16);
    setWindowTitle(caption);
    setVisible(true);
    raise();
    // A newly shown window must be mapped by the window system before it
    // can be painted; let that happen, but deliver no input meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void ProgressWindow::show_address(std::int32_t address) {
    address_label->setText(QString::number(address));
    address_label->repaint();
    // Input stays queued; only repaints and window-system housekeeping run.
    // Every command handler does nothing while operation_running is set.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressWindow::end_operation() {
    setVisible(false);
}

std::string port_failure(const TarvelloApp& app) {
    if (app.opened_port.port == nullptr) {
        return {};
    }
    return app.opened_port.port->error();
}

QString port_failure_text(const std::string& reason) {
    return QStringLiteral("Port error: ") + QString::fromStdString(reason);
}

QString result_text(const std::string& failure, bool loop_met_it, const std::string& message) {
    // A port failure the loop did not meet came with the board reset after
    // it: the loop's verdict was never confirmed by an idle board.
    if (!failure.empty() && !loop_met_it) {
        return port_failure_text(failure);
    }
    return QString::fromStdString(message);
}

std::string run_chip_operation(TarvelloApp& app, const QString& caption, const QString& word,
                               Hourglass hourglass,
                               const std::function<void(ProgressSink&)>& loop) {
    OperationScope running(app);
    const bool hourglass_first = hourglass == Hourglass::before_window;
    if (hourglass_first) {
        set_screen_cursor(true);
    }
    app.progress_window->begin_operation(caption, word);
    if (!hourglass_first) {
        set_screen_cursor(true);
    }
    // A port failure of an earlier command is not this one's: try anew.
    app.programmer.clear_port_error();
    ProgressWindowSink sink(*app.progress_window);
    loop(sink);
    app.progress_window->end_operation();
    set_screen_cursor(false);
    app.programmer.reset_programmer();
    return port_failure(app);
}

void run_empty_test(TarvelloApp& app) {
    if (app.busy()) {
        return;
    }
    app.focus_return = FocusField::none;
    const QString caption = QStringLiteral("EMPTY TEST");
    EmptyTestResult result;
    const std::string failure = run_chip_operation(
        app, QStringLiteral("READ EPROM"), QStringLiteral("reading"), Hourglass::after_window,
        [&](ProgressSink& sink) { result = empty_test(app.programmer, sink); });
    app.show_message(caption, result_text(failure, result == EmptyTestOutcome::port_error,
                                          empty_test_message(result)));
}

} // namespace tarvello
