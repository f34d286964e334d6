#include "shell/command_line.h"

#include "board/simulated_board.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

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
    // --simulate takes an optional value, which QCommandLineParser cannot
    // express; "--simulate=uni" is turned into a hidden option first.
    QStringList args;
    QString simulate_mode;
    bool simulate = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (i > 0 && arg == QStringLiteral("--simulate")) {
            simulate = true;
        } else if (i > 0 && arg.startsWith(QStringLiteral("--simulate="))) {
            simulate = true;
            simulate_mode = arg.mid(QStringLiteral("--simulate=").size());
        } else {
            args << arg;
        }
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads, blank-checks, programs and compares 2764, 27128, 27256 and 27512 "
                       "EPROMs on a programming board at the parallel port."));
    const QCommandLineOption help_option({QStringLiteral("h"), QStringLiteral("help")},
                                         QStringLiteral("Show this help and exit."));
    const QCommandLineOption version_option(QStringLiteral("version"),
                                            QStringLiteral("Show the version and exit."));
    const QCommandLineOption port_option(
        QStringLiteral("port"),
        QStringLiteral("The parallel port: a ppdev device (default /dev/parport0) or a hex I/O "
                       "address such as 0x378 for raw port access (needs root)."),
        QStringLiteral("DEVICE|0xADDR"));
    const QCommandLineOption simulate_option(
        QStringLiteral("simulate"),
        QStringLiteral("--simulate[=uni|bi]: use the simulated board instead of a port, "
                       "bidirectional unless 'uni' is given."));
    const QCommandLineOption chip_option(
        QStringLiteral("sim-chip"),
        QStringLiteral("The chip in the simulated socket: 2764, 27128, 27256 or 27512 (default)."),
        QStringLiteral("TYPE"));
    const QCommandLineOption image_option(
        QStringLiteral("sim-image"),
        QStringLiteral("The simulated chip's contents: read at start when FILE exists (blank "
                       "otherwise), written back when the program ends."),
        QStringLiteral("FILE"));
    const QCommandLineOption trace_option(
        QStringLiteral("trace"), QStringLiteral("Write every port access of the run to FILE."),
        QStringLiteral("FILE"));
    parser.addOption(help_option);
    parser.addOption(version_option);
    parser.addOption(port_option);
    parser.addOption(simulate_option);
    parser.addOption(chip_option);
    parser.addOption(image_option);
    parser.addOption(trace_option);

    if (!parser.parse(args)) {
        return fail(parser.errorText());
    }
    if (!parser.positionalArguments().isEmpty()) {
        return fail(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    }
    CommandLine result;
    if (parser.isSet(help_option)) {
        result.action = CommandLine::Action::exit;
        result.output = parser.helpText();
        return result;
    }
    if (parser.isSet(version_option)) {
        result.action = CommandLine::Action::exit;
        result.output = QStringLiteral("Tarvello %1\n").arg(QStringLiteral(TARVELLO_VERSION));
        return result;
    }

    BackendOptions& backend = result.backend;
    if (parser.isSet(port_option)) {
        if (simulate) {
            return fail(QStringLiteral("--port and --simulate cannot be used together"));
        }
        const QString value = parser.value(port_option);
        if (value.isEmpty()) {
            return fail(QStringLiteral("--port needs a device path or a hex address"));
        }
        if (value.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
            bool ok = false;
            const uint base = value.mid(2).toUInt(&ok, 16);
            // The port spans base..base+2, all within the 16-bit I/O space.
            if (!ok || value.size() < 3 || base == 0 || base > 0xFFFD) {
                return fail(QStringLiteral("--port: '%1' is not an I/O address from 0x1 to 0xFFFD")
                                .arg(value));
            }
            backend.kind = BackendOptions::Kind::raw_io;
            backend.base = static_cast<std::uint16_t>(base);
        } else {
            backend.kind = BackendOptions::Kind::ppdev;
            backend.device = value.toStdString();
        }
    }
    if (simulate) {
        backend.kind = BackendOptions::Kind::simulated;
        if (simulate_mode == QStringLiteral("uni")) {
            backend.sim_unidirectional = true;
        } else if (simulate_mode.isEmpty() || simulate_mode == QStringLiteral("bi")) {
            backend.sim_unidirectional = false;
        } else {
            return fail(QStringLiteral("--simulate: '%1' is not 'uni' or 'bi'").arg(simulate_mode));
        }
    }
    if (parser.isSet(chip_option)) {
        if (!simulate) {
            return fail(QStringLiteral("--sim-chip needs --simulate"));
        }
        const QString chip = parser.value(chip_option);
        if (chip_type_from_name(chip.toStdString()).has_value()) {
            backend.sim_chip = chip.toInt();
        } else {
            return fail(
                QStringLiteral("--sim-chip: '%1' is not 2764, 27128, 27256 or 27512").arg(chip));
        }
    }
    if (parser.isSet(image_option)) {
        if (!simulate) {
            return fail(QStringLiteral("--sim-image needs --simulate"));
        }
        backend.sim_image = parser.value(image_option).toStdString();
        if (backend.sim_image.empty()) {
            return fail(QStringLiteral("--sim-image needs a file name"));
        }
    }
    if (parser.isSet(trace_option)) {
        backend.trace_file = parser.value(trace_option).toStdString();
        if (backend.trace_file.empty()) {
            return fail(QStringLiteral("--trace needs a file name"));
        }
    }
    return result;
}

} // namespace tarvello
