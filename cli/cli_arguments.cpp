/*
 * Turns the words of the command line into one CliArguments, or into a finished text and exit
 * status for help, version and usage errors, which the caller gets back in the same struct. The
 * checks run in a fixed order and the first that fails decides the message: option syntax, help
 * and version, board options, the command and its FILE, options the command does not use, then the
 * chip type and the option values. Later steps rest on earlier ones: `on_chip` and `read_into` are
 * derived from the command and its file, and then steer what is allowed and what is required.
 */
#include "cli/cli_arguments.h"

#include "cli/cli_number.h"
#include "operations/board_options.h"
#include "protocol/chip_table.h"
#include "simulator/board_faults.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <array>
#include <string>
#include <string_view>

namespace tarvello {

namespace {

// Appended to the parser's own option list by --help. It is plain prose that nothing ties to
// command_names or to the checks below, so a new command, option rule or exit status has to be
// written in here by hand.
constexpr const char* commands_help = R"(
Commands:
  info              detect the board and print its mode (and, simulated, the chip)
  blank             empty test of the chip: every cell must read 0xFF
  read FILE         read the chip twice into FILE and compare the reads (never
                    replaces FILE without --force)
  read --into FILE  read the chip into its place in the image FILE (--interleave)
  write FILE        program FILE into the chip, then compare the chip with it
  verify FILE       compare the chip with FILE and list the differences
  checksum [FILE]   CRC-32, SHA-1 and 16-bit sum of FILE, or of the chip (read
                    twice) without FILE
  types             list the chip types, their sizes and other names

-t/--type is needed by blank, read, write, verify and the checksum of the chip.
With --simulate and no --sim-chip, the simulated socket holds a chip of that type.
Numbers are decimal, 0x hex or $ hex (quote $ from the shell). Files are raw
binary, Intel HEX or Motorola S-record, as the name's extension says (.hex .ihx
.ihex .mcs Intel HEX, .s19 .s28 .s37 .srec .mot .sx S-record, .bin .rom .dat
.img raw), unless --format says otherwise. Only a file read whose name says
nothing is recognised by its content; one written is then raw. A read's FILE is written only once the whole range
has been read, and never half.

FILE "-" is standard output for read and standard input for write, verify and
checksum (as are /dev/stdout and /dev/stdin), raw unless --format says otherwise.

Progress is shown on standard error when it is a terminal; the result is on
standard output (a read's verdict, then one line; on standard error when read
writes its data there), failures are on standard error.

A read goes over the range twice (--reads N for more, 1 for a single read);
cells whose reads differ are read again until two reads in a row agree, and
those that never do are named as unstable. FILE then holds the value each
unstable cell read most often, and the exit status is 1.

verify --list prints each difference on standard output, one a line:
  ADDRESS CHIP FILE   (all in hex: "0x0100 0x3A 0x7A"; the chip address)

Exit status:
  0    success
  1    the operation's answer is no: not empty, differs, a byte did not program,
       a read found unstable cells
  2    usage error: unknown option, bad number, bad range, missing argument
  3    no board (also one that stopped answering during the operation), or the
       port failed
  4    a file cannot be read or written, or read would replace it without --force
  129  stopped by SIGHUP
  130  stopped by SIGINT (Ctrl+C)
  143  stopped by SIGTERM
       A signal stops the operation between two bytes; the board is left idle
       and no output file is written.
)";

// Pairs the word typed on the command line with the command it selects.
struct CommandName {
    std::string_view name;
    CliCommand command;
};

// The size is written out: an eighth row does not compile until it is raised, while a size larger
// than the number of rows leaves a row with an empty name, which an empty command word would
// match. A new command also needs its place in takes_file(), `most_args` and `on_chip` below.
constexpr std::array<CommandName, 7> command_names{{
    {"info", CliCommand::info},
    {"blank", CliCommand::blank},
    {"read", CliCommand::read},
    {"write", CliCommand::write},
    {"verify", CliCommand::verify},
    {"checksum", CliCommand::checksum},
    {"types", CliCommand::types},
}};

// Starts from a fresh CliArguments, so whatever was parsed before the error is dropped and the
// caller sees only the exit status and the text. The message comes without program name or line
// end; both are added here.
CliArguments fail(const QString& message) {
    CliArguments result;
    result.action = CliArguments::Action::exit;
    result.exit_code = 2;
    result.error = "tarvello-cli: " + message.toStdString() +
                   "\nTry 'tarvello-cli --help' for more information.\n";
    return result;
}

// "write: a 2764A programs at 12.5 V, unlike the 2764 (at 21 V): ..."
std::string write_refusal(const ChipName& named) {
    // The chip name that stands for the type, whose programming voltage the message sets against
    // that of the name the user gave.
    const ChipName& own = main_chip_name(named.type);
    return "write: a " + std::string(named.name) + " programs " + std::string(named.programs) +
           ", unlike the " + std::string(own.name) + " (" + std::string(own.programs) +
           "), and the board's programming voltage is set on the board, not by the program: "
           "not written (read, blank and verify take -t " +
           std::string(named.name) + "; 'tarvello-cli types' lists the chips)";
}

// The commands that cannot do without a file name. checksum is left out because its FILE is
// optional: without one it reads the chip.
bool takes_file(CliCommand c) {
    return c == CliCommand::read || c == CliCommand::write || c == CliCommand::verify;
}

} // namespace

CliArguments parse_cli_arguments(const QStringList& arguments) {
    BoardOptions board_options;
    // The help then agrees with the replacement of `sim_chip` further down, which puts the -t chip
    // into the simulated socket.
    board_options.describe_sim_chip_default(QStringLiteral("the -t chip"));
    // Has to come before parse(), which is given the list returned here and not `arguments`.
    const QStringList args = board_options.take_simulate(arguments);

    QCommandLineParser parser;
    const QString all_chips = QString::fromStdString(chip_names_text("or"));
    parser.setApplicationDescription(
        QStringLiteral("Reads, blank-checks, programs and compares %1 EPROMs on a programming "
                       "board at the parallel port, from a terminal.")
            .arg(QString::fromStdString(chip_names_text("and"))));
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("info, blank, read, write, verify, checksum or "
                                                "types."),
                                 QStringLiteral("COMMAND [FILE]"));
    // Help and version are declared as ordinary options and answered below, so that their text
    // goes back in the result; the parser's built-in handling would print it and end the process.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption type(
        {QStringLiteral("t"), QStringLiteral("type")},
        QStringLiteral("The chip: %1, or another name of one (%2; "
                       "see the types command).")
            .arg(all_chips, QString::fromStdString(other_chip_names_text("or"))),
        QStringLiteral("TYPE"));
    // The third text, here ADDR, is what makes the parser expect a value after the option. Options
    // declared without it, such as --force, are plain flags.
    const QCommandLineOption start(QStringLiteral("start"),
                                   QStringLiteral("First chip address (default 0)."),
                                   QStringLiteral("ADDR"));
    const QCommandLineOption count(
        QStringLiteral("count"),
        QStringLiteral("Number of bytes (default: to the end of the chip, or of the file)."),
        QStringLiteral("N"));
    const QCommandLineOption offset(
        QStringLiteral("offset"),
        QStringLiteral("write, verify: first byte of the file's image to use (default 0)."),
        QStringLiteral("ADDR"));
    const QCommandLineOption format(
        QStringLiteral("format"),
        QStringLiteral("raw, ihex or srec (default: from the content of a file read, from the "
                       "extension of a file written)."),
        QStringLiteral("FORMAT"));
    // With N:K, chip address A stands for image byte A * N + K: under 2:1, chip address 3 is image
    // byte 7.
    const QCommandLineOption interleave(
        QStringLiteral("interleave"),
        QStringLiteral("write, verify: the chip holds byte K of every N of the image (2:0 the "
                       "even chip of a 16-bit pair, 2:1 the odd one, 4:0 to 4:3); read: puts the "
                       "chip's bytes there in the --into image."),
        QStringLiteral("N:K"));
    const QCommandLineOption into(
        QStringLiteral("into"),
        QStringLiteral("read: put the chip's bytes into this existing image file, keeping its "
                       "other bytes (with --interleave, to build a 16-bit image from two chips)."),
        QStringLiteral("FILE"));
    const QCommandLineOption no_verify(QStringLiteral("no-verify"),
                                       QStringLiteral("write: do not compare after writing."));
    const QCommandLineOption blank_check(
        QStringLiteral("blank-check"),
        QStringLiteral("write: run the empty test first and stop if the chip is not empty."));
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("read: replace FILE if it exists."));
    const QCommandLineOption reads(
        QStringLiteral("reads"),
        QStringLiteral("read, checksum of the chip: read the range N times and compare "
                       "(2 to 16, default 2; 1 reads once)."),
        QStringLiteral("N"));
    const QCommandLineOption list(
        QStringLiteral("list"),
        QStringLiteral("verify: print every difference on standard output, one a line."));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("No progress line."));
    const QCommandLineOption verbose({QStringLiteral("v"), QStringLiteral("verbose")},
                                     QStringLiteral("Say which board and range are used; "
                                                    "list every unstable cell and difference."));
    parser.addOption(help);
    parser.addOption(version);
    board_options.add_to(parser);
    // An option must be registered before parse(): isSet() on one the parser does not know gives a
    // warning and false, so an option missing from this list would be refused as unknown when
    // typed.
    for (const QCommandLineOption* o :
         {&type, &start, &count, &offset, &format, &interleave, &into, &no_verify, &blank_check,
          &force, &reads, &list, &quiet, &verbose}) {
        parser.addOption(*o);
    }

    // parse() reports an error where process() would end the program. It comes before the help
    // test, so an unknown option next to --help is still a usage error with status 2.
    if (!parser.parse(args)) {
        return fail(parser.errorText());
    }
    CliArguments result;
    // Answered before the board options and the command are looked at, so --help needs neither to
    // be right or even present. When both are given, help wins over version.
    if (parser.isSet(help)) {
        result.action = CliArguments::Action::exit;
        // Without a QCoreApplication the parser does not know the program's
        // name; the usage line is ours anyway.
        QString text = parser.helpText();
        // Replaces the parser's first line up to its line break, which stays in place and ends the
        // new usage line.
        text.replace(0, text.indexOf(QLatin1Char('\n')),
                     QStringLiteral("Usage: tarvello-cli [board options] COMMAND [FILE] "
                                    "[command options]"));
        result.output = text.toStdString() + commands_help;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CliArguments::Action::exit;
        result.output = std::string("tarvello-cli ") + TARVELLO_VERSION + "\n";
        return result;
    }
    // Fills `result.backend` as it goes; a text that comes back is the error.
    const QString board_error = board_options.read(parser, result.backend);
    if (!board_error.isEmpty()) {
        return fail(board_error);
    }

    // The program name is not among these: the first is the command word and the second, if any,
    // its FILE, wherever options stand between them.
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        return fail(QStringLiteral("no command given (info, blank, read, write, verify, "
                                   "checksum, types)"));
    }
    const std::string name = positional.first().toStdString();
    bool known = false;
    // The match is exact and case-sensitive: "Read" is an unknown command.
    for (const CommandName& c : command_names) {
        if (c.name == name) {
            result.command = c.command;
            known = true;
        }
    }
    if (!known) {
        return fail(QStringLiteral("unknown command '%1'").arg(positional.first()));
    }
    const CliCommand command = result.command;
    // Counts the command word too, so 2 means a command and one FILE. For "blank a.bin" the limit
    // is 1 and positional[1], "a.bin", is the word complained about.
    const qsizetype most_args = takes_file(command) || command == CliCommand::checksum ? 2 : 1;
    // Needed this early because --into takes the place of FILE in the count checks below. With
    // another command --into changes nothing here and is refused further down.
    const bool read_into = command == CliCommand::read && parser.isSet(into);
    // Tested before the general count check, which allows read two words and would let this pair
    // through.
    if (read_into && positional.size() == 2) {
        return fail(QStringLiteral("read takes a FILE or --into FILE, not both"));
    }
    if (takes_file(command) && positional.size() < 2 && !read_into) {
        return fail(QStringLiteral("%1 needs a FILE").arg(positional.first()));
    }
    // The size is larger than `most_args`, so the index in the message is within the list.
    if (positional.size() > most_args) {
        return fail(QStringLiteral("unexpected argument '%1'").arg(positional[most_args]));
    }
    if (positional.size() == 2) {
        result.file = positional[1].toStdString();
        // From here on an empty `result.file` means that no file was given. Without this test,
        // checksum with an empty name would go on to read the chip.
        if (result.file.empty()) {
            return fail(QStringLiteral("%1: the FILE name is empty").arg(positional.first()));
        }
    }
    // True when the command works on a chip and therefore needs -t: "checksum" alone does,
    // "checksum a.bin" does not.
    const bool on_chip = command != CliCommand::info && command != CliCommand::types &&
                         !(command == CliCommand::checksum && !result.file.empty());

    // An option the command does not use is refused rather than ignored: a
    // user who gives --offset to read expects it to do something.
    const auto only_for = [&](const QCommandLineOption& option, bool allowed,
                              const char* which) -> std::optional<CliArguments> {
        // An option that was not given passes for every command; only its presence can be refused.
        if (parser.isSet(option) && !allowed) {
            // The long name is declared last, so -t is reported as --type.
            return fail(QStringLiteral("--%1 is only for %2")
                            .arg(option.names().last(), QString::fromLatin1(which)));
        }
        return std::nullopt;
    };
    // blank tests the whole chip, so it takes no --start or --count.
    const bool ranged = on_chip && command != CliCommand::blank;
    // read --into leaves `result.file` empty but still handles a file, so --format has a meaning
    // there.
    const bool on_file = !result.file.empty() || read_into;
    const bool image_in = command == CliCommand::write || command == CliCommand::verify;
    // The whole list is built before the loop looks at it, so with several misplaced options the
    // one reported is the first in this list, not the first typed. --force is refused with --into,
    // which rewrites an existing file in any case. --interleave passes for every read here; that
    // it also needs --into is checked once its value has been parsed.
    for (const auto& refused :
         {only_for(type, on_chip, "commands that use the chip"),
          only_for(start, ranged, "read, write, verify and the checksum of the chip"),
          only_for(count, ranged, "read, write, verify and the checksum of the chip"),
          only_for(offset, image_in, "write and verify"),
          only_for(interleave, image_in || command == CliCommand::read, "read, write and verify"),
          only_for(into, command == CliCommand::read, "read"),
          only_for(format, on_file, "commands with a FILE"),
          only_for(no_verify, command == CliCommand::write, "write"),
          only_for(blank_check, command == CliCommand::write, "write"),
          only_for(force, command == CliCommand::read && !read_into, "read FILE"),
          only_for(reads,
                   command == CliCommand::read || (command == CliCommand::checksum && !on_file),
                   "read and the checksum of the chip"),
          only_for(list, command == CliCommand::verify, "verify")}) {
        if (refused) {
            return *refused;
        }
    }

    if (parser.isSet(type)) {
        const QString value = parser.value(type);
        // Null when the name is unknown. Otherwise the entry gives both the exact name, kept for
        // messages, and the type the chip loops work with.
        result.type_name = find_chip_name(value.toStdString());
        if (!result.type_name) {
            return fail(QStringLiteral("--type: ") +
                        QString::fromStdString(unknown_chip_text(value.toStdString())));
        }
        result.type = result.type_name->type;
        // The board's programming voltage is set on the board: a chip that
        // programs unlike its row's would get the setting meant for that one.
        if (command == CliCommand::write && !result.type_name->writes_as_row) {
            return fail(QString::fromStdString(write_refusal(*result.type_name)));
        }
    } else if (on_chip) {
        // Past this point each command that uses the chip has `result.type` set. CliRun::chip()
        // relies on that and dereferences it without a test.
        return fail(
            QStringLiteral("%1 needs the chip type: -t %2").arg(positional.first(), all_chips));
    }
    // On the simulated board the socket holds the chip the user names, unless
    // --sim-chip puts another there (to rehearse a wrong -t).
    if (result.type && result.backend.kind == BackendOptions::Kind::simulated &&
        !parser.isSet(QStringLiteral("sim-chip"))) {
        // info reaches this without a type, since -t is refused for it, and so keeps the chip the
        // board options chose.
        result.backend.sim_chip = *result.type;
        // The fault switches' cell addresses were checked against the
        // default chip; check them again against the one now in the socket.
        for (const FaultSwitch& fault : result.backend.sim_faults) {
            std::string error;
            // Each switch is turned back into text and parsed against the new size only to see
            // whether it still holds; the parsed copy is dropped and the list stays as it was. A
            // cell at 0x2000 exists in a 27128 but lies just past the end of a 2764, whose 8192
            // bytes end at 0x1FFF.
            if (!parse_fault_switch(fault_text(fault), chip_size(*result.type), error)) {
                return fail(QStringLiteral("--sim-fault: ") + QString::fromStdString(error));
            }
        }
    }
    // Returns false only for a value that does not parse. An absent option is a success that
    // leaves `out` empty, which is how later code tells "not given" from a typed 0.
    const auto number = [&](const QCommandLineOption& option, std::optional<CliNumber>& out) {
        if (!parser.isSet(option)) {
            return true;
        }
        const std::string text = parser.value(option).toStdString();
        const auto value = parse_cli_number(text);
        if (!value) {
            return false;
        }
        out = CliNumber{*value, text};
        return true;
    };
    // Only the spelling is judged here. Whether start, count and offset fit is left to
    // read_range() and write_range(), because the size of the image is not known until the file
    // has been loaded.
    for (const auto& [option, out] :
         {std::pair{&start, &result.start}, std::pair{&count, &result.count},
          std::pair{&offset, &result.offset}}) {
        if (!number(*option, *out)) {
            return fail(QStringLiteral("--%1: '%2' is not a number (decimal, 0x hex or $ hex)")
                            .arg(option->names().last(), parser.value(*option)));
        }
    }
    // Without --format the field keeps ImageFormat::detect. The three words are matched exactly,
    // so "RAW" is refused.
    if (parser.isSet(format)) {
        const QString value = parser.value(format);
        if (value == QStringLiteral("raw")) {
            result.format = ImageFormat::raw;
        } else if (value == QStringLiteral("ihex")) {
            result.format = ImageFormat::intel_hex;
        } else if (value == QStringLiteral("srec")) {
            result.format = ImageFormat::motorola_srecord;
        } else {
            return fail(QStringLiteral("--format: '%1' is not raw, ihex or srec").arg(value));
        }
    }
    if (parser.isSet(reads)) {
        const QString value = parser.value(reads);
        const auto n = parse_cli_number(value.toStdString());
        // Both ends are allowed. The option's help writes these limits out as numbers, so a change
        // to the constants has to be carried over there. Without --reads the field keeps its
        // default, verified_read.
        if (!n || *n < single_read || *n > most_read_passes) {
            return fail(QStringLiteral("--reads: '%1' is not a number from 1 to %2 (1 reads "
                                       "once, 2 or more compare the reads)")
                            .arg(value)
                            .arg(most_read_passes));
        }
        result.reads = *n;
    }
    result.list = parser.isSet(list);
    if (read_into) {
        // CliRun::read() takes a non-empty `into` as the sign to fill an image in place, so an
        // empty name must not get through: it would lead to a plain read with no file name either.
        result.into = parser.value(into).toStdString();
        // It is read and then rewritten in place: a stream is neither.
        if (result.into.empty() || result.into == "-" || result.into == "/dev/stdout" ||
            result.into == "/dev/stdin") {
            return fail(QStringLiteral("--into needs an image file to put the chip's bytes into"));
        }
    }
    if (parser.isSet(interleave)) {
        std::string error;
        // The value is parsed before the --into test below, so a malformed N:K is reported first,
        // even when --into is missing as well.
        const auto value = parse_interleave(parser.value(interleave).toStdString(), error);
        if (!value) {
            return fail(QStringLiteral("--interleave: ") + QString::fromStdString(error));
        }
        result.interleave = *value;
        // A plain read writes just the chip's own bytes to FILE, with no other lanes to place them
        // between; only an existing image gives N:K something to act on.
        if (command == CliCommand::read && !read_into) {
            return fail(QStringLiteral("--interleave on read needs --into FILE, the image the "
                                       "chip's bytes go into"));
        }
    }
    // The option is negative and the field positive, so it is true for every command unless
    // --no-verify is given; CliRun::write() is where it takes effect.
    result.verify_after_write = !parser.isSet(no_verify);
    result.blank_check = parser.isSet(blank_check);
    result.force = parser.isSet(force);
    result.quiet = parser.isSet(quiet);
    result.verbose = parser.isSet(verbose);
    // `action` still has its default, run, which tells the caller to carry out the command.
    return result;
}

} // namespace tarvello
