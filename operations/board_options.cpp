/*
 * Turns the command-line switches that describe the board into a BackendOptions, or into an error
 * text for the user. A front end calls take_simulate() on the raw arguments first, add_to() before
 * parsing and read() after it. What take_simulate() remembers is the state that read() combines
 * with the parser's answers. Later checks in read() build on values set by earlier ones, so their
 * order matters. The help texts are put together from the fault switch and chip name lists, so a
 * new entry there shows up in --help by itself.
 */
#include "operations/board_options.h"

#include "ports/port_value.h"

#include "protocol/chip_table.h"

namespace tarvello {

namespace {

// One line per switch, so that a user rehearsing a failure finds them all
// in --help.
QString fault_help() {
    QString text = QStringLiteral(
        "Switch on a fault of the simulated board, to see how a failure looks; repeatable. "
        "ADDR and N are decimal or hex (0x100, $100):");
    for (const FaultSwitchInfo& info : fault_switches()) {
        // The fields are read by pointer and length, so they need not end in a null character. A
        // switch without an argument is shown as its bare name, one with an argument as
        // NAME=ARGUMENT.
        QString form =
            QString::fromLatin1(info.name.data(), static_cast<qsizetype>(info.name.size()));
        if (!info.argument.empty()) {
            form += QLatin1Char('=') +
                    QString::fromLatin1(info.argument.data(),
                                        static_cast<qsizetype>(info.argument.size()));
        }
        text +=
            QStringLiteral("\n  ") + form + QStringLiteral(": ") +
            QString::fromLatin1(info.meaning.data(), static_cast<qsizetype>(info.meaning.size()));
    }
    return text;
}

QString names_text(std::string_view last_joint) {
    return QString::fromStdString(chip_names_text(last_joint));
}

// The --sim-chip help of a front end whose socket holds the default chip:
// the chip list with "(default)" after that chip's name.
QString default_chip_help() {
    std::string names = chip_names_text("or");
    // Taken from a fresh BackendOptions, so the help follows when the default chip there changes.
    const std::string_view default_name = chip_name(BackendOptions{}.sim_chip);
    // Names hold neither spaces nor commas: the default's is the match with
    // the text's start or a space before it and a comma, a space or the
    // text's end after it.
    const auto is_name_at = [&](std::size_t at) {
        const std::size_t end = at + default_name.size();
        return (at == 0 || names[at - 1] == ' ') &&
               (end == names.size() || names[end] == ',' || names[end] == ' ');
    };
    // A plain find() could stop inside a longer name. Looking for "AB" in "ABC, AB or D", the hit
    // at offset 0 is passed over because a "C" follows; the next one, at offset 5, has a space on
    // both sides and counts.
    std::size_t at = names.find(default_name);
    while (at != std::string::npos && !is_name_at(at)) {
        at = names.find(default_name, at + 1);
    }
    // A name that is not in the list leaves the text unmarked. Without this test npos plus the
    // name's length would wrap round to a small offset and put the mark in the wrong place.
    if (at != std::string::npos) {
        names.insert(at + default_name.size(), " (default)");
    }
    return QStringLiteral("The chip in the simulated socket: %1, or another name of one (%2).")
        .arg(QString::fromStdString(names), QString::fromStdString(other_chip_names_text("or")));
}

} // namespace

// The simulate option has no value name because it is declared for --help; its real value is read
// by take_simulate(), so the description spells out the =uni|bi form itself.
BoardOptions::BoardOptions()
    : port_(QStringLiteral("port"),
            QStringLiteral("The parallel port: a ppdev device (default /dev/parport0) or a hex I/O "
                           "address such as 0x378 for raw port access (needs root)."),
            QStringLiteral("DEVICE|0xADDR")),
      simulate_option_(QStringLiteral("simulate"),
                       QStringLiteral("--simulate[=uni|bi]: use the simulated board instead of a "
                                      "port, bidirectional unless 'uni' is given.")),
      chip_(QStringLiteral("sim-chip"), default_chip_help(), QStringLiteral("TYPE")),
      image_(
          QStringLiteral("sim-image"),
          QStringLiteral("The file the simulated chip lives in, as a raw chip image (made, blank, "
                         "when it does not exist): every programmed byte is in it at once. Locked "
                         "while the program runs."),
          QStringLiteral("FILE")),
      trace_(QStringLiteral("trace"), QStringLiteral("Write every port access of the run to FILE."),
             QStringLiteral("FILE")),
      fault_(QStringLiteral("sim-fault"), fault_help(), QStringLiteral("NAME[=N]")),
      exact_(QStringLiteral("exact-protocol"),
             QStringLiteral("Write every board register and latch for every address and pulse "
                            "every byte, 0xFF too, as a board that needs the full sequence "
                            "wants. Slower: by default writes of a value the board already "
                            "holds are left out and bytes that are to stay 0xFF get no pulse.")),
      force_port_(QStringLiteral("force-port"),
                  QStringLiteral("Allow raw port I/O at a --port address that /proc/ioports does "
                                 "not list as a parallel port (a card the kernel does not know). "
                                 "Raw I/O at a wrong address drives whatever device is there.")) {}

// Call this before add_to(): the parser keeps its own copy of each option, so a later change would
// not reach --help.
void BoardOptions::describe_sim_chip_default(const QString& default_chip) {
    chip_.setDescription(
        QStringLiteral("The chip in the simulated socket: %1, or another name of one "
                       "(default: %2).")
            .arg(names_text("or"), default_chip));
}

QStringList BoardOptions::take_simulate(const QStringList& arguments) {
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (i > 0 && arg == QStringLiteral("--simulate")) {
            // A mode from an earlier argument stays: "--simulate=uni --simulate" is still
            // unidirectional. Of several --simulate=MODE arguments the last one counts.
            simulate_ = true;
        } else if (i > 0 && arg.startsWith(QStringLiteral("--simulate="))) {
            simulate_ = true;
            // Set even when nothing follows the equals sign, so that read() can refuse
            // "--simulate=" instead of taking it for the plain switch.
            simulate_mode_given_ = true;
            simulate_mode_ = arg.mid(QStringLiteral("--simulate=").size());
        } else {
            rest << arg;
        }
    }
    return rest;
}

void BoardOptions::add_to(QCommandLineParser& parser) const {
    parser.addOption(port_);
    parser.addOption(simulate_option_);
    parser.addOption(chip_);
    parser.addOption(image_);
    parser.addOption(fault_);
    parser.addOption(trace_);
    parser.addOption(exact_);
    parser.addOption(force_port_);
}

// Needs take_simulate() to have run on the arguments first. Fields whose option is absent keep the
// value the caller put in `backend`. On an error the fields set before it stay changed, so a
// caller should not use `backend` after a non-empty return.
QString BoardOptions::read(const QCommandLineParser& parser, BackendOptions& backend) const {
    if (parser.isSet(port_)) {
        if (simulate_) {
            return QStringLiteral("--port and --simulate cannot be used together");
        }
        PortValue value;
        std::string error;
        if (!parse_port_value(parser.value(port_).toStdString(), value, error)) {
            return QString::fromStdString(error);
        }
        if (const auto* base = std::get_if<PortBase>(&value)) {
            backend.kind = BackendOptions::Kind::raw_io;
            backend.base = base->base;
        } else {
            backend.kind = BackendOptions::Kind::ppdev;
            backend.device = std::get<PortDevice>(value).path;
        }
    }
    if (parser.isSet(force_port_)) {
        // This tests the kind, not the --port option, so it must come after the block above has
        // set the kind and before --simulate replaces it. A --port that names a device is refused
        // here too.
        if (backend.kind != BackendOptions::Kind::raw_io) {
            return QStringLiteral("--force-port needs --port with a hex I/O address");
        }
        backend.force_port = true;
    }
    if (simulate_) {
        backend.kind = BackendOptions::Kind::simulated;
        if (simulate_mode_ == QStringLiteral("uni")) {
            // Example: "--simulate" and "--simulate=bi" both give the bidirectional board,
            // "--simulate=uni" the other one, and "--simulate=" ends in the error below with an
            // empty name between the quotes.
            backend.sim_unidirectional = true;
        } else if ((!simulate_mode_given_ && simulate_mode_.isEmpty()) ||
                   simulate_mode_ == QStringLiteral("bi")) {
            backend.sim_unidirectional = false;
        } else {
            return QStringLiteral("--simulate: '%1' is not 'uni' or 'bi'").arg(simulate_mode_);
        }
    }
    if (parser.isSet(chip_)) {
        if (!simulate_) {
            return QStringLiteral("--sim-chip needs --simulate");
        }
        const QString chip = parser.value(chip_);
        const auto type = chip_type_from_name(chip.toStdString());
        if (!type) {
            return QStringLiteral("--sim-chip: ") +
                   QString::fromStdString(unknown_chip_text(chip.toStdString()));
        }
        // Must be set before the fault switches are read, since their addresses are checked
        // against this chip's size.
        backend.sim_chip = *type;
    }
    if (parser.isSet(image_)) {
        if (!simulate_) {
            return QStringLiteral("--sim-image needs --simulate");
        }
        backend.sim_image = parser.value(image_).toStdString();
        if (backend.sim_image.empty()) {
            return QStringLiteral("--sim-image needs a file name");
        }
    }
    if (parser.isSet(fault_)) {
        if (!simulate_) {
            return QStringLiteral("--sim-fault needs --simulate");
        }
        // Cell addresses are checked against the chip the socket holds.
        const std::int32_t size = chip_size(backend.sim_chip);
        // values() returns every occurrence, where value() would return just the last. The first
        // bad switch ends the loop, with the good ones before it already added.
        for (const QString& value : parser.values(fault_)) {
            std::string error;
            const auto fault = parse_fault_switch(value.toStdString(), size, error);
            if (!fault) {
                return QStringLiteral("--sim-fault: ") + QString::fromStdString(error);
            }
            backend.sim_faults.push_back(*fault);
        }
    }
    if (parser.isSet(exact_)) {
        backend.protocol = Protocol::exact;
    }
    if (parser.isSet(trace_)) {
        backend.trace_file = parser.value(trace_).toStdString();
        if (backend.trace_file.empty()) {
            return QStringLiteral("--trace needs a file name");
        }
    }
    return {};
}

} // namespace tarvello
