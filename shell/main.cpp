#include "image/formats/data_file.h"
#include "operations/port_setup.h"
#include "operations/stop_signals.h"
#include "shell/command_line.h"
#include "shell/program_run.h"
#include "shell/tarvello_app.h"

#include <QApplication>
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

    QApplication application(argc, argv);
    // The names place the settings file ($XDG_CONFIG_HOME/Tarvello/Tarvello.conf);
    // the desktop file name ties the window to its menu entry and icon.
    QApplication::setOrganizationName(QStringLiteral("Tarvello"));
    QApplication::setOrganizationDomain(QStringLiteral("tarvello.org"));
    QApplication::setApplicationName(QStringLiteral("Tarvello"));
    QApplication::setDesktopFileName(QStringLiteral("org.tarvello.Tarvello"));
    QApplication::setApplicationVersion(QStringLiteral(TARVELLO_VERSION));
    // The program ends when its main window closes, not when the last
    // window goes (the dialogs are windows of their own).
    QApplication::setQuitOnLastWindowClosed(false);

    // From here on a stop signal only raises a flag: one that comes while
    // the port is opened and the board probed ends the program as soon as
    // the event loop runs, with the board reset and the files written back.
    // A failure to install is reported by run_program.
    std::string no_signals;
    tarvello::install_stop_signals(no_signals);

    tarvello::TarvelloApp::Setup setup;
    tarvello::BackendOptions backend = command.backend;
    if (command.keep_sim_chip) {
        backend.sim_image = tarvello::kept_chip_image(backend.sim_chip);
    }
    setup.port = tarvello::open_backend(backend);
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
