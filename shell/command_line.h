#pragma once

#include "operations/port_setup.h"
#include "protocol/chip_table.h"

#include <QString>
#include <QStringList>

#include <string>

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
    // --sim-keep: the simulated chip's contents in kept_chip_image().
    bool keep_sim_chip = false;
    // The image file named after the options, loaded at start as Load
    // loads it; empty when none was named.
    QString file;
};

// Parses the program's arguments (the first is the program name).
CommandLine parse_command_line(const QStringList& arguments);

// Where --sim-keep keeps a simulated chip of that type:
// simulated-27512.dat in QStandardPaths::AppDataLocation, which is made
// when missing. Needs the application's names set.
std::string kept_chip_image(ChipType chip);

} // namespace tarvello
