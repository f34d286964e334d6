// The command line as the program reads it before any window exists.

#include "shell/command_line.h"

#include "simulator/board_faults.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tarvello {
namespace {

// Each test hands its arguments to the parser through this helper. It puts a program name in
// front, so the list has the shape of argv and the tests can write just the words a user would
// type. The list is taken by value, so the caller's own copy stays as it was.
CommandLine parse(QStringList args) {
    args.prepend(QStringLiteral("tarvello"));
    return parse_command_line(args);
}

struct BadCase {
    QStringList args;
    // This is matched as a plain substring of the error, so a row may also hold a longer phrase.
    // The rows where the option's value is missing look for the bare name without dashes.
    const char* option; // must be named in the error
};

TEST(CommandLine, BadArgumentsExitWithCodeTwoNamingTheOption) {
    // Each row breaks one rule. For the port, 0x10000 is one more than 16 bits hold, and 0x00378
    // equals 0x378 but is refused for its extra zeros. In the last row a 2764 holds 8192 bytes,
    // addresses 0 to 0x1FFF, so a fault at 0x2000 lies just past its end.
    const BadCase cases[] = {
        {{"--frobnicate"}, "frobnicate"},
        {{"--port", "0xZZ"}, "--port"},
        {{"--port", "0x"}, "--port"},
        {{"--port", "0x10000"}, "--port"},
        {{"--port", "0x0"}, "--port"},
        {{"--port", "0x 378"}, "--port"},
        {{"--port", "0x+378"}, "--port"},
        {{"--port", "0x0x378"}, "--port"},
        {{"--port", "0x-378"}, "--port"},
        {{"--port", "0x00378"}, "--port"},
        {{"--port", "888"}, "--port"},
        {{"--port", "parport0"}, "--port"},
        {{"--simulate="}, "--simulate"},
        {{"--force-port"}, "--force-port"},
        {{"--port", "/dev/parport0", "--force-port"}, "--force-port"},
        {{"--port"}, "port"},
        {{"--simulate=foo"}, "--simulate"},
        {{"--simulate", "--sim-chip", "2765"}, "--sim-chip"},
        {{"--simulate", "--sim-chip", ""}, "--sim-chip"},
        {{"--sim-chip", "27512"}, "--sim-chip"},
        {{"--sim-image", "x.bin"}, "--sim-image"},
        {{"--simulate", "--sim-image", ""}, "--sim-image"},
        {{"--simulate", "--sim-image"}, "sim-image"},
        {{"--trace", ""}, "--trace"},
        {{"--simulate", "--trace"}, "trace"},
        {{"--port", "/dev/parport0", "--simulate"}, "--simulate"},
        // One image at a time; the second is named as the one too many.
        {{"a.hex", "b.hex"}, "unexpected argument 'b.hex'"},
        {{"--simulate", "a.hex", "--", "-b.hex"}, "unexpected argument '-b.hex'"},
        {{""}, "the file name is empty"},
        {{"--sim-keep"}, "--sim-keep"},
        {{"--simulate", "--sim-keep", "--sim-image", "chip.dat"}, "--sim-keep"},
        {{"--sim-fault", "no-ack"}, "--sim-fault"},
        {{"--simulate", "--sim-fault", "bogus"}, "--sim-fault"},
        {{"--simulate", "--sim-chip", "2764", "--sim-fault", "stuck=0x2000"}, "--sim-fault"},
    };
    for (const BadCase& c : cases) {
        const CommandLine result = parse(c.args);
        // The joined arguments label each failure, because the EXPECT checks let the loop go on to
        // the next row.
        const std::string what = c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(result.action, CommandLine::Action::exit) << what;
        EXPECT_EQ(result.exit_code, 2) << what;
        // A refused command line puts its text in error alone; output is for what the user asked
        // to see, such as the help.
        EXPECT_TRUE(result.output.isEmpty()) << what;
        EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.option)))
            << what << ": " << result.error.toStdString();
    }
}

TEST(CommandLine, HelpAndVersionExitWithCodeZero) {
    const CommandLine help = parse({"--help"});
    EXPECT_EQ(help.action, CommandLine::Action::exit);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.output.contains(QStringLiteral("--simulate")));
    // Every fault switch is named, so a user can find them.
    for (const FaultSwitchInfo& info : fault_switches()) {
        // The length is passed along with the pointer, so the conversion does not depend on a
        // terminating null after the name.
        EXPECT_TRUE(help.output.contains(
            QString::fromLatin1(info.name.data(), static_cast<qsizetype>(info.name.size()))))
            << info.name;
    }
    const CommandLine version = parse({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    // QStringLiteral joins its prefix to the text at compile time, so TARVELLO_VERSION must expand
    // to a string literal.
    EXPECT_TRUE(version.output.contains(QStringLiteral(TARVELLO_VERSION)));
}

// The option sets a run starts with, and the backend each asks for. The
// file names are only parsed here, never opened.
TEST(CommandLine, GoodOptionSetsGiveTheirBackend) {
    using Kind = BackendOptions::Kind;
    // The blank in the name shows that one argument stays one file name and is not split into two.
    const std::string image = "/nonexistent/tarvello/chip image.bin";
    const std::string trace = "/nonexistent/tarvello/run.trace";
    const QString image_arg = QString::fromStdString(image);
    const QString trace_arg = QString::fromStdString(trace);
    struct GoodCase {
        QStringList args;
        // The function edits a default BackendOptions, so a row states just its differences. Some
        // rows capture image and trace by reference, which works because both outlive the table.
        std::function<void(BackendOptions&)> expected; // what differs from the defaults
    };
    // The 0x prefix and the digits may be in either case: "0X3bc" gives 0x3BC. A number selects
    // raw_io and fills base, while a path fills device and leaves the kind at its default.
    const GoodCase cases[] = {
        {{},
         [](BackendOptions& o) {
             o.kind = Kind::ppdev;
             o.device = "/dev/parport0";
         }},
        {{"--port", "/dev/parport1"}, [](BackendOptions& o) { o.device = "/dev/parport1"; }},
        {{"--port", "0x278"},
         [](BackendOptions& o) {
             o.kind = Kind::raw_io;
             o.base = 0x278;
         }},
        {{"--port", "0xFFFD"},
         [](BackendOptions& o) {
             o.kind = Kind::raw_io;
             o.base = 0xFFFD;
         }},
        {{"--port", "0X3bc", "--force-port"},
         [](BackendOptions& o) {
             o.kind = Kind::raw_io;
             o.base = 0x3BC;
             o.force_port = true;
         }},
        {{"--simulate"}, [](BackendOptions& o) { o.kind = Kind::simulated; }},
        {{"--simulate=bi"}, [](BackendOptions& o) { o.kind = Kind::simulated; }},
        {{"--simulate=uni", "--sim-chip", "2764"},
         [](BackendOptions& o) {
             o.kind = Kind::simulated;
             o.sim_unidirectional = true;
             o.sim_chip = ChipType::eprom_2764;
         }},
        {{"--simulate", "--sim-image", image_arg},
         [&](BackendOptions& o) {
             o.kind = Kind::simulated;
             o.sim_image = image;
         }},
        {{"--sim-image=" + image_arg, "--simulate"},
         [&](BackendOptions& o) {
             // Here --sim-image stands before the --simulate it depends on, so whether the two
             // belong together can be judged only once the whole line has been read.
             o.kind = Kind::simulated;
             o.sim_image = image;
         }},
        {{"--trace", trace_arg}, [&](BackendOptions& o) { o.trace_file = trace; }},
        {{"--exact-protocol"}, [](BackendOptions& o) { o.protocol = Protocol::exact; }},
        {{"--simulate=uni", "--exact-protocol"},
         [](BackendOptions& o) {
             o.kind = Kind::simulated;
             o.sim_unidirectional = true;
             o.protocol = Protocol::exact;
         }},
        {{"--port", "0x3BC", "--trace", trace_arg},
         [&](BackendOptions& o) {
             o.kind = Kind::raw_io;
             o.base = 0x3BC;
             o.trace_file = trace;
         }},
        {{"--simulate=uni", "--sim-chip", "27256", "--sim-image", image_arg, "--trace", trace_arg},
         [&](BackendOptions& o) {
             o.kind = Kind::simulated;
             o.sim_unidirectional = true;
             o.sim_chip = ChipType::eprom_27256;
             o.sim_image = image;
             o.trace_file = trace;
         }},
        {{"--simulate", "--sim-fault", "unstable=0x100", "--sim-fault", "no-ack"},
         [](BackendOptions& o) {
             o.kind = Kind::simulated;
             // Repeating --sim-fault adds a fault instead of replacing the one before.
             // "unstable=0x100" carries the number 256, while the bare "no-ack" carries no value
             // and so gives std::nullopt.
             o.sim_faults = {{"unstable", 0x100}, {"no-ack", std::nullopt}};
         }},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CommandLine result = parse(c.args);
        EXPECT_EQ(result.action, CommandLine::Action::run);
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        // Fields the row does not mention are compared too, at their defaults, so an option that
        // disturbs another setting fails here. A field added to BackendOptions needs its own
        // comparison below to be covered.
        BackendOptions expected;
        c.expected(expected);
        const BackendOptions& got = result.backend;
        EXPECT_EQ(got.kind, expected.kind);
        EXPECT_EQ(got.device, expected.device);
        EXPECT_EQ(got.base, expected.base);
        EXPECT_EQ(got.force_port, expected.force_port);
        EXPECT_EQ(got.sim_unidirectional, expected.sim_unidirectional);
        EXPECT_EQ(got.sim_chip, expected.sim_chip);
        EXPECT_EQ(got.sim_image, expected.sim_image);
        EXPECT_EQ(got.sim_faults, expected.sim_faults);
        EXPECT_EQ(got.trace_file, expected.trace_file);
        EXPECT_EQ(got.protocol, expected.protocol);
    }
}

// --exact-protocol reaches the programmer through the opened port and is
// named in the hardware tooltip.
TEST(CommandLine, ExactProtocolReachesTheOpenedPort) {
    EXPECT_TRUE(parse({"--help"}).output.contains(QStringLiteral("--exact-protocol")));
    const CommandLine exact = parse({"--simulate", "--exact-protocol"});
    // The simulated backend lets this test open a port for real without a board attached.
    const OpenedPort opened = open_backend(exact.backend);
    ASSERT_NE(opened.port, nullptr);
    EXPECT_EQ(opened.protocol, Protocol::exact);
    EXPECT_NE(opened.description.find("exact protocol"), std::string::npos);
    // Without the switch the protocol is fast, so the exact result above comes from the option and
    // not from a default.
    EXPECT_EQ(open_backend(parse({"--simulate"}).backend).protocol, Protocol::fast);
}

TEST(CommandLine, AFileAfterTheOptionsIsTheImageToLoad) {
    struct FileCase {
        QStringList args;
        QString file;
    };
    // An empty file means that none was named. In the third row the path follows --simulate after
    // a blank and is still taken as the file: a mode for --simulate has to be joined with "=", as
    // in --simulate=uni.
    const FileCase cases[] = {
        {{}, {}},
        {{"monitor.hex"}, "monitor.hex"},
        {{"--simulate", "/roms/chip image.bin"}, "/roms/chip image.bin"},
        {{"rom.s19", "--simulate"}, "rom.s19"},
        // After "--" a name that starts with a dash is a file, not an option.
        {{"--", "-rom.hex"}, "-rom.hex"},
    };
    for (const FileCase& c : cases) {
        const CommandLine result = parse(c.args);
        const std::string what = c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(result.action, CommandLine::Action::run) << what;
        EXPECT_EQ(result.file, c.file) << what;
    }
    EXPECT_TRUE(parse({"--help"}).output.contains(QStringLiteral("[FILE]")));
}

TEST(CommandLine, ResetSettingsStartsTheProgram) {
    EXPECT_FALSE(parse({}).reset_settings);
    // The switch is a flag on a normal run, unlike --help, so the options beside it still take
    // effect.
    const CommandLine reset = parse({"--reset-settings", "--simulate"});
    EXPECT_EQ(reset.action, CommandLine::Action::run);
    EXPECT_TRUE(reset.reset_settings);
    EXPECT_EQ(reset.backend.kind, BackendOptions::Kind::simulated);
}

TEST(CommandLine, SimKeepKeepsTheChipInTheDataFolder) {
    // Parsing just records the wish in keep_sim_chip; the path of the kept image comes from
    // kept_chip_image, called further down.
    const CommandLine keep = parse({"--simulate", "--sim-chip", "27256", "--sim-keep"});
    EXPECT_EQ(keep.action, CommandLine::Action::run);
    EXPECT_TRUE(keep.keep_sim_chip);
    EXPECT_FALSE(parse({"--simulate"}).keep_sim_chip);

    // The data folder, here in a folder of the test's own, is made when
    // missing and holds one image per chip type.
    QTemporaryDir home;
    // Stops before the environment is touched if there is no folder to point it at.
    ASSERT_TRUE(home.isValid());
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; the restore below relies on that difference.
    const QByteArray old_data_home = qgetenv("XDG_DATA_HOME");
    // The "data" subfolder does not exist yet, so the folder check at the end shows that it was
    // created.
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    // Qt looks up XDG_DATA_HOME at the time of the call, so this line and kept_chip_image must
    // both run before the old value is put back.
    const QString expected_folder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString image = QString::fromStdString(kept_chip_image(ChipType::eprom_27256));
    // The variable is restored before the checks, so later tests in this process see the
    // environment as it was.
    if (old_data_home.isNull()) {
        qunsetenv("XDG_DATA_HOME");
    } else {
        qputenv("XDG_DATA_HOME", old_data_home);
    }
    // Shows that the override took effect and that the test did not work in the user's real data
    // folder.
    EXPECT_TRUE(expected_folder.startsWith(home.path()));
    EXPECT_EQ(image, expected_folder + QStringLiteral("/simulated-27256.dat"));
    EXPECT_TRUE(QFileInfo(expected_folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(image)); // a blank chip until the first run ends
}

} // namespace
} // namespace tarvello
