// The command line of tarvello-cli: numbers, the options each command
// takes, and the refused ranges naming their limit.
#include "cli/cli_arguments.h"
#include "cli/cli_number.h"
#include "cli/cli_range.h"

#include <gtest/gtest.h>

namespace tarvello {
namespace {

// Puts the program's name in front, because parse_cli_arguments gets a list laid out like argv,
// with the command's own words from index 1. The list is taken by value, so the const case tables
// can be passed in and stay as they are.
CliArguments parse(QStringList args) {
    args.prepend(QStringLiteral("tarvello-cli"));
    return parse_cli_arguments(args);
}

// The limits are those of a signed 32-bit number: 2147483647 reads, while 2147483648 and the same
// value as 0x80000000 do not. A prefix needs at least one digit after it and may appear once, so
// "0x", "$" and "$0x10" are refused. Signs, blanks and trailing letters are refused too, not
// skipped or cut off.
TEST(CliNumber, DecimalAndBothHexFormsWholeTextOnly) {
    const struct {
        const char* text;
        // Optional, so that "0", which reads as zero, stays distinct from text that is no number;
        // nullopt marks the refused texts.
        std::optional<std::int32_t> value;
    } cases[] = {
        {"0", 0},
        {"32768", 32768},
        {"0x8000", 0x8000},
        {"0X1f00", 0x1F00},
        {"$1F00", 0x1F00},
        {"$ff", 0xFF},
        {"007", 7},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"0x80000000", std::nullopt},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12a", std::nullopt},
        {"0x0x10", std::nullopt},
        {"$0x10", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& c : cases) {
        // Compares the optionals whole, so a refused text that suddenly reads as some number fails
        // here as well. The quotes in the message make the blank in " 1" and the empty text
        // visible.
        EXPECT_EQ(parse_cli_number(c.text), c.value) << '"' << c.text << '"';
    }
}

// The parser hands its verdict back instead of ending the process, which lets one test try all
// these lines. The rows cover missing words, words too many, options given to a command that does
// not take them, values that do not read, and pairs that exclude or need each other.
TEST(CliArguments, UsageErrorsExitTwoAndNameTheProblem) {
    const struct {
        QStringList args;
        // A fragment that must occur somewhere in the error: enough to show that the right word is
        // blamed, while the rest of the sentence may change.
        const char* named;
    } cases[] = {
        {{}, "no command"},
        {{"frob"}, "frob"},
        {{"--frobnicate", "info"}, "frobnicate"},
        {{"read"}, "needs a FILE"},
        {{"read", "a.bin"}, "-t"},
        {{"blank"}, "-t"},
        {{"checksum"}, "-t"},
        {{"-t", "2765", "blank"}, "--type"},
        {{"-t", "2764", "read", "a.bin", "b.bin"}, "b.bin"},
        {{"info", "x"}, "'x'"},
        {{"-t", "2764", "info"}, "--type"},
        {{"-t", "2764", "read", "a.bin", "--offset", "1"}, "--offset"},
        {{"-t", "2764", "blank", "--start", "1"}, "--start"},
        {{"-t", "2764", "verify", "a.bin", "--force"}, "--force"},
        {{"-t", "2764", "read", "a.bin", "--no-verify"}, "--no-verify"},
        {{"-t", "2764", "verify", "a.bin", "--blank-check"}, "--blank-check"},
        {{"-t", "2764", "blank", "--format", "raw"}, "--format"},
        {{"-t", "2764", "read", "a.bin", "--start", "0xZZ"}, "--start"},
        {{"-t", "2764", "read", "a.bin", "--count", "-5"}, "--count"},
        {{"-t", "2764", "write", "a.bin", "--offset", "$"}, "--offset"},
        {{"-t", "2764", "read", "a.bin", "--format", "elf"}, "--format"},
        {{"--sim-chip", "2764", "info"}, "--sim-chip"},
        {{"--simulate=up", "info"}, "--simulate"},
        {{"-t", "2764", "read", ""}, "FILE"},
        {{"-t", "2764", "blank", "--interleave", "2:0"}, "--interleave"},
        {{"-t", "2764", "write", "a.bin", "--interleave", "2:2"}, "0 to 1"},
        {{"-t", "2764", "read", "a.bin", "--interleave", "2:0"}, "needs --into"},
        {{"-t", "2764", "write", "a.bin", "--into", "b.bin"}, "--into"},
        {{"-t", "2764", "read", "a.bin", "--into", "b.bin"}, "not both"},
        {{"-t", "2764", "read", "--into", "-"}, "image file"},
        {{"-t", "2764", "read", "--into", "/dev/stdin"}, "image file"},
        {{"-t", "2764", "read", "--into", "b.bin", "--force"}, "--force"},
    };
    for (const auto& c : cases) {
        const CliArguments result = parse(c.args);
        const std::string what = c.args.join(QLatin1Char(' ')).toStdString();
        // These checks do not stop the loop, so one run shows every row that fails. The joined
        // words tell the rows apart; for the row without arguments they are empty.
        EXPECT_EQ(result.action, CliArguments::Action::exit) << what;
        EXPECT_EQ(result.exit_code, 2) << what;
        // A usage error puts its text in error and leaves output empty. Help does the reverse:
        // text in output and exit code 0.
        EXPECT_TRUE(result.output.empty()) << what;
        EXPECT_NE(result.error.find(c.named), std::string::npos) << what << ": " << result.error;
    }
}

TEST(CliArguments, OptionsInAnyOrder) {
    // The command and its file come first here and the options after them, while other tests put
    // -t before the command; both orders must read the same. The three numbers use the three
    // notations: $100 is 256, 0x10 is 16 and 16 is decimal.
    const CliArguments a =
        parse({"write", "rom.hex", "--simulate=uni", "-t", "27256", "--start", "$100", "--offset",
               "0x10", "--count", "16", "--no-verify", "--blank-check", "-q", "--format", "ihex"});
    // Must be an ASSERT: the lines below reach through start, offset and count, which a refused
    // command line need not have set.
    ASSERT_EQ(a.action, CliArguments::Action::run) << a.error;
    EXPECT_EQ(a.command, CliCommand::write);
    EXPECT_EQ(a.file, "rom.hex");
    EXPECT_EQ(a.backend.kind, BackendOptions::Kind::simulated);
    EXPECT_TRUE(a.backend.sim_unidirectional);
    EXPECT_EQ(a.type, ChipType::eprom_27256);
    EXPECT_EQ(a.start->value, 0x100);
    // The number keeps the text it was typed as beside its value, and the range refusals quote it
    // that way: "--start $1000", not 4096.
    EXPECT_EQ(a.start->text, "$100");
    EXPECT_EQ(a.offset->value, 0x10);
    EXPECT_EQ(a.count->value, 16);
    EXPECT_FALSE(a.verify_after_write);
    EXPECT_TRUE(a.blank_check);
    EXPECT_TRUE(a.quiet);
    EXPECT_EQ(a.format, ImageFormat::intel_hex);

    // The simulated socket holds the -t chip unless --sim-chip says otherwise.
    EXPECT_EQ(parse({"--simulate", "-t", "2764", "blank"}).backend.sim_chip, ChipType::eprom_2764);
    // --sim-chip stands before -t here and still decides, so the choice does not hang on which of
    // them is read last.
    EXPECT_EQ(parse({"--simulate", "--sim-chip", "27512", "-t", "2764", "blank"}).backend.sim_chip,
              ChipType::eprom_27512);
    // With neither -t nor --sim-chip the simulated socket falls back to a 27512.
    EXPECT_EQ(parse({"--simulate", "info"}).backend.sim_chip, ChipType::eprom_27512);

    // Given a file, checksum needs no chip type and leaves type unset; without a file it is
    // refused for want of -t, as the usage table has it. With no --simulate the backend is ppdev.
    const CliArguments sum = parse({"checksum", "dump.bin"});
    ASSERT_EQ(sum.action, CliArguments::Action::run) << sum.error;
    EXPECT_FALSE(sum.type.has_value());
    EXPECT_EQ(sum.backend.kind, BackendOptions::Kind::ppdev);

    const CliArguments help = parse({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.output.find("Exit status"), std::string::npos);
    EXPECT_NE(help.output.find("--sim-image"), std::string::npos);
    // Qt's QCommandLineParser writes this placeholder in its usage line when no application object
    // exists, as can be the case when the parser runs inside a test. It must not show up in the
    // help.
    EXPECT_EQ(help.output.find("<executable_name>"), std::string::npos);
}

// Every name people write for a chip, as -t and --sim-chip take it: the row
// it reads as, and whether write takes it. The A parts of the 21 V 2764 and
// 27128 program at 12.5 V and every 27C part's voltage and pulse depend on
// its maker, so those are refused for writing; the rest program as their row.
TEST(CliArguments, EveryChipNameIsItsRowAndOnlyThoseThatProgramAlikeWrite) {
    using enum ChipType;
    // The last two rows are in lower case: names match whatever their case, and a 27c256 is
    // refused for writing just as a 27C256 is.
    const struct {
        const char* name;
        ChipType type;
        bool writes;
    } cases[] = {
        {"2764", eprom_2764, true},     {"2764A", eprom_2764, false},
        {"27C64", eprom_2764, false},   {"27128", eprom_27128, true},
        {"27128A", eprom_27128, false}, {"27C128", eprom_27128, false},
        {"27256", eprom_27256, true},   {"27256A", eprom_27256, true},
        {"27C256", eprom_27256, false}, {"27512", eprom_27512, true},
        {"27512A", eprom_27512, true},  {"27C512", eprom_27512, false},
        {"27c256", eprom_27256, false}, {"2764a", eprom_2764, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const CliArguments read = parse({"-t", name, "read", "a.bin"});
        // An ASSERT leaves the whole test, not just this round of the loop, so the names after a
        // failing one go unchecked in that run.
        ASSERT_EQ(read.action, CliArguments::Action::run) << read.error;
        EXPECT_EQ(read.type, c.type);
        EXPECT_EQ(parse({"-t", name, "verify", "a.bin"}).action, CliArguments::Action::run);
        EXPECT_EQ(parse({"-t", name, "blank"}).action, CliArguments::Action::run);
        EXPECT_EQ(parse({"--simulate", "--sim-chip", name, "info"}).backend.sim_chip, c.type);
        // Without --sim-chip the simulated socket holds the row's chip.
        EXPECT_EQ(parse({"--simulate", "-t", name, "blank"}).backend.sim_chip, c.type);
        const CliArguments write = parse({"-t", name, "write", "a.bin"});
        // The row alone does not settle writing: 27256A and 27C256 both read as 27256, yet the
        // first is written and the second ends with exit code 2. Reading, verifying and the blank
        // test take both.
        if (c.writes) {
            EXPECT_EQ(write.action, CliArguments::Action::run) << write.error;
        } else {
            EXPECT_EQ(write.exit_code, 2);
            EXPECT_NE(write.error.find("not written"), std::string::npos) << write.error;
            // The refusal names the row the chip differs from: for 27C256 it must contain "unlike
            // the 27256".
            EXPECT_NE(write.error.find("unlike the " + std::string(chip_name(c.type))),
                      std::string::npos)
                << write.error;
        }
    }
    // A name must match as a whole, with nothing trimmed or ignored: " 2764" fails for its blank,
    // "2764AA" for one letter too many, and "27256B" although 27256A is taken.
    for (const char* none : {"", "27C010", "2764AA", " 2764", "27256B", "2716"}) {
        SCOPED_TRACE(none);
        const CliArguments result = parse({"-t", QString::fromLatin1(none), "blank"});
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_NE(result.error.find("is not 2764"), std::string::npos) << result.error;
        EXPECT_EQ(parse({"--simulate", "--sim-chip", QString::fromLatin1(none), "info"}).exit_code,
                  2);
    }
    // types runs without a chip type and refuses one when given, as info does in the usage table.
    EXPECT_EQ(parse({"types"}).action, CliArguments::Action::run);
    EXPECT_EQ(parse({"-t", "2764", "types"}).exit_code, 2);
}

// Builds a full command line from the command's words: "read", "a.bin" becomes tarvello-cli -t
// 2764 read a.bin. The insert at 1 relies on "-t" having just been put at 0, so these steps keep
// their order. The -t is fixed; the range functions get the chip as an argument of their own,
// which is how a test can ask about a 27256 through this helper.
CliArguments ranged(QStringList args) {
    args.prepend(QStringLiteral("-t"));
    args.insert(1, QStringLiteral("2764"));
    args.prepend(QStringLiteral("tarvello-cli"));
    return parse_cli_arguments(args);
}

// Covers both range functions: read_range is limited by the chip alone, write_range by the chip
// and by what the image holds from its offset.
TEST(CliRange, DefaultsAndTheLimitARefusalNames) {
    const CliRange whole = read_range(ranged({"read", "a.bin"}), ChipType::eprom_2764);
    EXPECT_TRUE(whole.ok());
    EXPECT_EQ(whole.chip_start, 0);
    EXPECT_EQ(whole.count, 8192);
    // Without --count the range runs to the chip's end: 0x2000 - 0x1F00 leaves 0x100, or 256
    // bytes.
    const CliRange tail =
        read_range(ranged({"read", "a.bin", "--start", "0x1F00"}), ChipType::eprom_2764);
    EXPECT_EQ(tail.count, 256);

    // Each range is worked out while the table is built. The limit named is what is left after the
    // start: 8192 - 4096 = 4096 from $1000, so 0x1001 is one byte too many; 4096 - 100 = 3996 in
    // s.bin; 8192 - 8000 = 192 on the chip, although b.bin has plenty. A start or offset equal to
    // the size is already outside.
    const struct {
        const char* what;
        CliRange range;
        const char* error;
    } refused[] = {
        {"count past the chip",
         read_range(ranged({"read", "a.bin", "--count", "9000"}), ChipType::eprom_2764),
         "--count 9000: a 2764 holds 8192 bytes from --start 0"},
        {"count past the chip from a start",
         read_range(ranged({"read", "a.bin", "--start", "$1000", "--count", "0x1001"}),
                    ChipType::eprom_2764),
         "--count 0x1001: a 2764 holds 4096 bytes from --start $1000"},
        {"count zero", read_range(ranged({"read", "a.bin", "--count", "0"}), ChipType::eprom_2764),
         "--count 0: at least 1 byte"},
        {"start past the chip",
         read_range(ranged({"read", "a.bin", "--start", "8192"}), ChipType::eprom_2764),
         "--start 8192: a 2764 has addresses 0 to 0x1FFF"},
        {"image larger than the chip, no count",
         write_range(ranged({"write", "big.bin"}), ChipType::eprom_2764, 32768,
                     DataExtent::whole(32768), "big.bin"),
         "big.bin: 32768 bytes from --offset 0, but a 2764 holds 8192 from --start 0; give "
         "--count to use part of it"},
        {"count past the image",
         write_range(ranged({"write", "s.bin", "--offset", "100", "--count", "5000"}),
                     ChipType::eprom_2764, 4096, DataExtent::whole(4096), "s.bin"),
         "--count 5000: s.bin holds 3996 bytes from --offset 100"},
        {"count past the chip, image larger",
         write_range(ranged({"write", "b.bin", "--start", "8000", "--count", "500"}),
                     ChipType::eprom_2764, 65536, DataExtent::whole(65536), "b.bin"),
         "--count 500: a 2764 holds 192 bytes from --start 8000"},
        {"offset past the image",
         write_range(ranged({"verify", "s.bin", "--offset", "4096"}), ChipType::eprom_2764, 4096,
                     DataExtent::whole(4096), "s.bin"),
         "--offset 4096: s.bin holds 4096 bytes (offsets 0 to 0x0FFF)"},
        {"empty image",
         write_range(ranged({"write", "e.bin"}), ChipType::eprom_2764, 0, DataExtent::whole(0),
                     "e.bin"),
         "e.bin holds no data"},
    };
    for (const auto& c : refused) {
        // The whole message is compared, so a change of wording in a refusal has to be made here
        // too.
        EXPECT_EQ(c.range.error, c.error) << c.what;
    }

    // The same 32768-byte image that is refused without --count is taken once a part is chosen:
    // 8192 bytes from 0x2000 end at 0x3FFF and fill the chip exactly. data_start counts in the
    // image, not on the chip.
    const CliRange part =
        write_range(ranged({"write", "big.bin", "--offset", "0x2000", "--count", "8192"}),
                    ChipType::eprom_2764, 32768, DataExtent::whole(32768), "big.bin");
    EXPECT_TRUE(part.ok()) << part.error;
    EXPECT_EQ(part.data_start, 0x2000);
    // An image shorter than the chip sets the count itself: 100 bytes, not the chip's 8192.
    const CliRange small = write_range(ranged({"write", "s.bin"}), ChipType::eprom_2764, 100,
                                       DataExtent::whole(100), "s.bin");
    EXPECT_TRUE(small.ok());
    EXPECT_EQ(small.count, 100);
}

// A HEX file's data where its records put it: the chip-sized window that
// holds all of it is the default --offset, an explicit --offset wins, and a
// range of nothing but fill is refused with the --offset that reaches it.
TEST(CliArguments, WriteRangeFollowsWhereTheDataLies) {
    // filled from .. to (inclusive), in an image of `size` bytes.
    const auto data = [](std::int32_t size, std::vector<std::pair<std::int32_t, std::int32_t>> at) {
        // One flag for each byte of the image, false where no record put data. The ranges must lie
        // inside size, as nothing here checks them.
        std::vector<bool> filled(static_cast<std::size_t>(size), false);
        for (const auto& [from, to] : at) {
            // The + 1 turns the inclusive end into the exclusive one std::fill takes: {0, 0x1FFF}
            // sets 0x2000 flags. Without it the last byte of every range would count as fill.
            std::fill(filled.begin() + from, filled.begin() + to + 1, true);
        }
        return DataExtent::of(filled);
    };
    // Windows start at multiples of the chip's size. Data at 0xE000-0xFFFF fits the 2764 window at
    // 0xE000, so that is proposed. Data at 0x1000-0x2FFF is just as long but crosses 0x2000, so
    // the offset stays 0 and 0x2000-0x2FFF is reported as left out. In the gap case the data
    // counts as lying from its first byte to its last, 0x0000-0x1FFF, though 0x1000-0x100F in
    // between holds none.
    const struct {
        const char* what;
        // Word 1 must be the file's name: the loop hands it to write_range, which quotes it in its
        // refusals.
        std::vector<std::string> words;
        ChipType chip;
        std::int32_t size;
        DataExtent extent;
        std::int32_t data_start; // when taken
        // True when the offset was moved off 0 to follow the data; an offset from the command
        // line, or a window that begins at 0 anyway, leaves it false.
        bool proposed;
        const char* error;
        const char* left_out;
    } cases[] = {
        {"a ROM at 0",
         {"write", "r.hex"},
         ChipType::eprom_2764,
         8192,
         data(8192, {{0, 0x1FFF}}),
         0,
         false,
         "",
         ""},
        {"a ROM at the top",
         {"write", "r.hex"},
         ChipType::eprom_2764,
         65536,
         data(65536, {{0xE000, 0xFFFF}}),
         0xE000,
         true,
         "",
         ""},
        {"at 0x6000 in a 27256's window",
         {"verify", "r.hex"},
         ChipType::eprom_27256,
         0x8000,
         data(0x8000, {{0x6000, 0x7FFF}}),
         0,
         false,
         "",
         ""},
        {"over two windows",
         {"write", "r.hex", "--count", "8192"},
         ChipType::eprom_2764,
         0x4000,
         data(0x4000, {{0x1000, 0x2FFF}}),
         0,
         false,
         "",
         "0x2000-0x2FFF"},
        {"an explicit offset wins",
         {"write", "r.hex", "--offset", "0"},
         ChipType::eprom_2764,
         65536,
         data(65536, {{0xE000, 0xFFFF}}),
         0,
         false,
         "the range 0x0000-0x1FFF of r.hex holds no data; its data lies at 0xE000-0xFFFF: give "
         "--offset 0xE000",
         ""},
        {"only the fill of a gap",
         {"write", "r.hex", "--offset", "0x1000", "--count", "16"},
         ChipType::eprom_2764,
         0x2000,
         data(0x2000, {{0, 0xFF}, {0x1F00, 0x1FFF}}),
         0x1000,
         false,
         "the range 0x1000-0x100F of r.hex holds no data; its data lies at 0x0000-0x1FFF: give "
         "--offset 0x0000",
         ""},
        {"a raw file is data wherever it goes",
         {"write", "r.bin", "--count", "16"},
         ChipType::eprom_2764,
         0x2000,
         DataExtent::whole(0x2000),
         0,
         false,
         "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList words;
        for (const auto& w : c.words) {
            words << QString::fromStdString(w);
        }
        const CliRange range = write_range(ranged(words), c.chip, c.size, c.extent, c.words[1]);
        EXPECT_EQ(range.error, c.error);
        // A refused range is judged by its error alone, so the data_start, proposed and left_out
        // of those rows are not compared.
        if (range.ok()) {
            EXPECT_EQ(range.data_start, c.data_start);
            EXPECT_EQ(range.data_start_proposed, c.proposed);
            EXPECT_EQ(range.left_out, c.left_out);
        }
    }
}

} // namespace
} // namespace tarvello
