#pragma once

#include "operations/port_setup.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace tarvello {

// The options that choose and describe the board: --port DEV|0xADDR,
// --simulate[=uni|bi], --sim-chip TYPE, --sim-image FILE, --sim-fault
// NAME[=N], --trace FILE and --exact-protocol.
// Every front end reads them through this one class, so they mean the same
// and are refused with the same words everywhere.
class BoardOptions {
public:
    BoardOptions();

    // --simulate takes an optional value, which QCommandLineParser cannot
    // express: this takes "--simulate" and "--simulate=MODE" out of the
    // arguments (the first, the program name, is kept) and remembers them.
    QStringList take_simulate(const QStringList& arguments);

    // For a front end whose simulated socket holds another chip by default
    // (the command line's holds the -t chip): the --sim-chip help names it.
    void describe_sim_chip_default(const QString& default_chip);

    // Adds the options to the parser, so they are parsed and appear in
    // --help.
    void add_to(QCommandLineParser& parser) const;

    // After a successful parse: fills `backend` from the options given.
    // Returns an error text naming the option ("--sim-chip needs
    // --simulate"), empty when all is well.
    QString read(const QCommandLineParser& parser, BackendOptions& backend) const;

private:
    bool simulate_ = false;
    bool simulate_mode_given_ = false; // "--simulate=" with or without a mode
    QString simulate_mode_;
    QCommandLineOption port_;
    QCommandLineOption simulate_option_;
    QCommandLineOption chip_;
    QCommandLineOption image_;
    QCommandLineOption trace_;
    QCommandLineOption fault_;
    QCommandLineOption exact_;
    QCommandLineOption force_port_;
};

} // namespace tarvello
