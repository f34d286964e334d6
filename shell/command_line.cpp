/*
 * Turns the argument list into a CommandLine, which carries either the start settings or a text
 * and exit code; nothing is printed and the process is not ended here. The checks run in order and
 * the first that decides returns: parse errors, surplus files, help, version, the file name, the
 * board options and last --sim-keep, which depends on the backend just read. kept_chip_image
 * stands apart and gives the path of a simulated chip's file.
 */
#include "shell/command_line.h"

#include "operations/board_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

namespace tarvello {

namespace {

CommandLine fail(const QString& message) {
    CommandLine result;
    result.action = CommandLine::Action::exit;
    result.exit_code = 2;
    result.error = QStringLiteral("tarvello: ") + message +
                   QStringLiteral("\nTry 'tarvello --help' for more information.\n");
    return result;
}

} // namespace

CommandLine parse_command_line(const QStringList& arguments) {
    BoardOptions board_options;
    // The board options see the arguments first, and the parser gets only the list handed back.
    // The same object later adds its options and reads them, so it has to live through the whole
    // parse.
    const QStringList args = board_options.take_simulate(arguments);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads, blank-checks, programs and compares %1 EPROMs on a programming "
                       "board at the parallel port.")
            .arg(QString::fromStdString(chip_names_text("and"))));
    const QCommandLineOption help_option({QStringLiteral("h"), QStringLiteral("help")},
                                         QStringLiteral("Show this help and exit."));
    const QCommandLineOption version_option(QStringLiteral("version"),
                                            QStringLiteral("Show the version and exit."));
    const QCommandLineOption reset_option(
        QStringLiteral("reset-settings"),
        QStringLiteral("Forget the remembered chip type, folder and recent files, then start."));
    parser.addOption(help_option);
    parser.addOption(version_option);
    const QCommandLineOption keep_option(
        QStringLiteral("sim-keep"),
        QStringLiteral("Keep the simulated chip from run to run, in the user's data folder "
                       "(what 'make run' does); delete its file there for a fresh chip."));
    parser.addOption(reset_option);
    parser.addOption(keep_option);
    board_options.add_to(parser);
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("An image file (raw, Intel HEX or S-record) to load at start."),
        QStringLiteral("[FILE]"));

    // parse() reports an unknown option by returning false, where process() would end the program
    // itself and needs an application object.
    if (!parser.parse(args)) {
        return fail(parser.errorText());
    }
    // One image at a time: the window edits one.
    if (parser.positionalArguments().size() > 1) {
        return fail(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().at(1)));
    }
    CommandLine result;
    // Help wins over version when both are given, and both come before the board options are read.
    // Surplus files were refused above, so --help with two files is still an error.
    if (parser.isSet(help_option)) {
        result.action = CommandLine::Action::exit;
        // The command line is read before a QCoreApplication exists, so the
        // parser does not know the program's name.
        result.output = parser.helpText();
        result.output.replace(QStringLiteral("<executable_name>"), QStringLiteral("tarvello"));
        return result;
    }
    if (parser.isSet(version_option)) {
        result.action = CommandLine::Action::exit;
        result.output = QStringLiteral("Tarvello %1\n").arg(QStringLiteral(TARVELLO_VERSION));
        return result;
    }

    result.reset_settings = parser.isSet(reset_option);
    if (!parser.positionalArguments().isEmpty()) {
        result.file = parser.positionalArguments().first();
        // An argument of "" counts as a positional one; let through, it would look the same in the
        // result as no file given.
        if (result.file.isEmpty()) {
            return fail(QStringLiteral("the file name is empty"));
        }
    }
    // Fills result.backend and returns an empty text on success; the --sim-keep checks below need
    // it filled.
    const QString board_error = board_options.read(parser, result.backend);
    if (!board_error.isEmpty()) {
        return fail(board_error);
    }
    if (parser.isSet(keep_option)) {
        if (result.backend.kind != BackendOptions::Kind::simulated) {
            return fail(QStringLiteral("--sim-keep needs --simulate"));
        }
        if (!result.backend.sim_image.empty()) {
            return fail(QStringLiteral("--sim-keep and --sim-image cannot be used together"));
        }
        // Only a flag, because the path depends on the chip type and comes from kept_chip_image.
        result.keep_sim_chip = true;
    }
    return result;
}

// Each chip type has its own file, so changing the type does not mix contents. The folder depends
// on the application's name, which must be set before the call to get the same path every run.
std::string kept_chip_image(ChipType chip) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // A folder that cannot be made shows when the chip's file is opened at
    // start, with the reason.
    QDir().mkpath(folder);
    return QDir(folder)
        .filePath(QStringLiteral("simulated-%1.dat").arg(QString::fromLatin1(chip_name(chip))))
        .toStdString();
}

} // namespace tarvello
