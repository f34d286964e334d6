#pragma once

#include "backends/port_setup.h"

#include <QString>
#include <QStringList>

namespace tarvello {

// What the command line asks for.
struct CommandLine {
    enum class Action { run, exit };
    Action action = Action::run;
    // Exit code when action is exit: 0 after --help/--version, 2 on an error.
    int exit_code = 0;
    // Text for standard output (help, version) or standard error (errors).
    QString output;
    QString error;
    BackendOptions backend;
    // --reset-settings: forget the remembered chip type, folder and recent
    // files before starting.
    bool reset_settings = false;
};

// Parses the program's arguments (the first is the program name).
CommandLine parse_command_line(const QStringList& arguments);

} // namespace tarvello
