#include "image/formats/data_file.h"
#include "operations/board_guard.h"
#include "operations/crash_reset.h"
#include "operations/port_setup.h"
#include "operations/stop_signals.h"
#include "shell/command_line.h"
#include "shell/program_run.h"
#include "shell/tarvello_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    // A save that reaches the file-size limit must fail and say so, not
    // kill the program with the image unsaved.
    tarvello::ignore_file_size_signal();

    // The command line is read before any window exists, so --help, --version
    // and a bad option never need a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const tarvello::CommandLine command = tarvello::parse_command_line(arguments);
    if (command.action == tarvello::CommandLine::Action::exit) {
        std::fputs(command.output.toLocal8Bit().constData(), stdout);
        std::fputs(command.error.toLocal8Bit().constData(), stderr);
        return command.exit_code;
    }

    // The names place the settings file ($XDG_CONFIG_HOME/Tarvello/Tarvello.conf);
    // the desktop file name ties the window to its menu entry and icon.
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvello"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tarvello.org"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvello"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarvello.Tarvello"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVELLO_VERSION));

    // From here on a stop signal only raises a flag: one that comes while
    // the port is opened and the board probed ends the program as soon as
    // the event loop runs, with the board reset and the files written back.
    // A failure to install is reported by run_program.
    std::string no_signals;
    tarvello::install_stop_signals(no_signals);
    std::string no_crash_reset;
    if (!tarvello::install_crash_reset(no_crash_reset)) {
        std::fprintf(stderr, "tarvello: %s\n", no_crash_reset.c_str());
    }

    // The port is opened, and its guard forked, before the application
    // object starts the threads a display connection brings.
    tarvello::TarvelloApp::Setup setup;
    tarvello::BackendOptions backend = command.backend;
    if (command.keep_sim_chip) {
        backend.sim_image = tarvello::kept_chip_image(backend.sim_chip);
    }
    setup.port = tarvello::open_backend(backend);
    if (setup.port.port) {
        std::string no_guard;
        setup.port.guard = tarvello::BoardGuard::start(setup.port, no_guard);
        if (!setup.port.guard) {
            std::fprintf(stderr,
                         "tarvello: no guard for the board (%s): if this program is killed, the "
                         "board may stay powered\n",
                         no_guard.c_str());
        }
    }

    QApplication application(argc, argv);
    // The program ends when its main window closes, not when the last
    // window goes (the dialogs are windows of their own).
    QApplication::setQuitOnLastWindowClosed(false);
    setup.settings = tarvello::ProgramSettings(std::make_unique<QSettings>());
    if (command.reset_settings) {
        setup.settings.reset();
    }
    tarvello::TarvelloApp app(std::move(setup));
    app.show();
    if (!command.file.isEmpty()) {
        app.load_start_file(command.file);
    }
    return tarvello::run_program(app);
}
