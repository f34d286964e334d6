#include "shell/program_run.h"

#include "operations/stop_signals.h"
#include "shell/main_window.h"
#include "shell/tarvello_app.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <string>

namespace tarvello {

int run_program(TarvelloApp& app) {
    std::string error;
    std::unique_ptr<QSocketNotifier> notifier;
    if (install_stop_signals(error)) {
        // The chip loops and the end-of-pulse wait look at the flag; the
        // notifier covers a signal that comes while no loop runs.
        app.programmer.interrupt = &stop_signals_flag();
        notifier = std::make_unique<QSocketNotifier>(stop_signals_fd(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, app.main_window.get(),
                         [&app] {
                             drain_stop_signals();
                             app.end_on_signal();
                         });
    } else {
        std::fprintf(stderr, "tarvello: %s; a signal will end the program at once\n",
                     error.c_str());
    }

    // The trace reaches the disk while the program runs, not only at its
    // end: after the detection and each command (the session does that) and
    // shortly after anything else that drove the board (a reset on Exit, a
    // dialog's), so a `kill -9` loses none of what the port did.
    QTimer trace_timer;
    trace_timer.setInterval(250);
    QObject::connect(&trace_timer, &QTimer::timeout, [&app] { app.session.flush_trace(); });
    trace_timer.start();

    int result = QApplication::exec();
    trace_timer.stop();
    notifier.reset();
    if (stop_signal_number() != 0) {
        result = 128 + stop_signal_number();
    }
    if (const std::string failure = app.session.finish(); !failure.empty()) {
        std::fprintf(stderr, "tarvello: %s\n", failure.c_str());
        result = result == 0 ? 1 : result;
    }
    return result;
}

} // namespace tarvello
