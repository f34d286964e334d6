// The command line as the program reads it before any window exists.

#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace tarvello {
namespace {

CommandLine parse(QStringList args) {
    args.prepend(QStringLiteral("tarvello"));
    return parse_command_line(args);
}

struct BadCase {
    QStringList args;
    const char* option; // must be named in the error
};

TEST(CommandLine, BadArgumentsExitWithCodeTwoNamingTheOption) {
    const BadCase cases[] = {
        {{"--frobnicate"}, "frobnicate"},
        {{"--port", "0xZZ"}, "--port"},
        {{"--port", "0x"}, "--port"},
        {{"--port", "0x10000"}, "--port"},
        {{"--port", "0x0"}, "--port"},
        {{"--port"}, "port"},
        {{"--simulate=foo"}, "--simulate"},
        {{"--simulate", "--sim-chip", "2765"}, "--sim-chip"},
        {{"--simulate", "--sim-chip", ""}, "--sim-chip"},
        {{"--sim-chip", "27512"}, "--sim-chip"},
        {{"--sim-image", "x.bin"}, "--sim-image"},
        {{"--port", "/dev/parport0", "--simulate"}, "--simulate"},
        {{"stray"}, "stray"},
    };
    for (const BadCase& c : cases) {
        const CommandLine result = parse(c.args);
        const std::string what = c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(result.action, CommandLine::Action::exit) << what;
        EXPECT_EQ(result.exit_code, 2) << what;
        EXPECT_TRUE(result.output.isEmpty()) << what;
        EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.option)))
            << what << ": " << result.error.toStdString();
    }
}

TEST(CommandLine, HelpVersionAndTheBackends) {
    const CommandLine help = parse({"--help"});
    EXPECT_EQ(help.action, CommandLine::Action::exit);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.output.contains(QStringLiteral("--simulate")));
    const CommandLine version = parse({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_TRUE(version.output.contains(QStringLiteral(TARVELLO_VERSION)));

    const CommandLine none = parse({});
    EXPECT_EQ(none.action, CommandLine::Action::run);
    EXPECT_EQ(none.backend.kind, BackendOptions::Kind::ppdev);
    EXPECT_EQ(none.backend.device, "/dev/parport0");

    const CommandLine raw = parse({"--port", "0x278"});
    EXPECT_EQ(raw.action, CommandLine::Action::run);
    EXPECT_EQ(raw.backend.kind, BackendOptions::Kind::raw_io);
    EXPECT_EQ(raw.backend.base, 0x278);

    const CommandLine uni = parse({"--simulate=uni", "--sim-chip", "2764"});
    EXPECT_EQ(uni.action, CommandLine::Action::run);
    EXPECT_EQ(uni.backend.kind, BackendOptions::Kind::simulated);
    EXPECT_TRUE(uni.backend.sim_unidirectional);
    EXPECT_EQ(uni.backend.sim_chip, 2764);

    const CommandLine bi = parse({"--simulate"});
    EXPECT_EQ(bi.backend.kind, BackendOptions::Kind::simulated);
    EXPECT_FALSE(bi.backend.sim_unidirectional);
}

TEST(CommandLine, ResetSettingsStartsTheProgram) {
    EXPECT_FALSE(parse({}).reset_settings);
    const CommandLine reset = parse({"--reset-settings", "--simulate"});
    EXPECT_EQ(reset.action, CommandLine::Action::run);
    EXPECT_TRUE(reset.reset_settings);
    EXPECT_EQ(reset.backend.kind, BackendOptions::Kind::simulated);
}

} // namespace
} // namespace tarvello
