// The verified read: passes compared cell by cell, the cells that disagree
// read again, the rest named as unstable with the value they read most
// often; first over a scripted port, where every byte the chip gives is
// chosen, then on the simulated board through the session both front ends
// use.
#include "operations/chip_messages.h"
#include "operations/chip_operations.h"
#include "operations/chip_session.h"
#include "operations/port_setup.h"
#include "simulator/board_faults.h"
#include "simulator/simulated_board.h"
#include "tests/operations/recording_progress.h"
#include "tests/operations/scripted_port.h"
#include "tests/protocol_check.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarvello {
namespace {

using testing::ScriptedPort;

// Three cells at $0100-$0102; the script gives the passes in address order
// and then the reads again, cell by cell.
struct ScriptCase {
    const char* name;
    int passes;
    std::vector<std::uint8_t> script;
    std::vector<std::uint8_t> kept;
    std::vector<UnstableCell> unstable;
    std::int32_t read_again;
    int data_reads;
};

TEST(VerifiedRead, PassesReadsAgainAndTheValueKept) {
    const std::vector<ScriptCase> cases = {
        {"one pass reads once", 1, {1, 2, 3}, {1, 2, 3}, {}, 0, 3},
        {"two passes agree", 2, {1, 2, 3, 1, 2, 3}, {1, 2, 3}, {}, 0, 6},
        // The second pass disagrees at $0101; its read again agrees with
        // the read before it.
        {"a cell settles when read again", 2, {1, 2, 3, 1, 9, 3, 9}, {1, 9, 3}, {}, 1, 7},
        // The issue's own example: no two reads in a row alike.
        {"a flickering cell",
         2,
         {1, 0x3A, 3, 1, 0x7A, 3, 0x3A, 0x7A},
         {1, 0x3A, 3},
         {{0x0101, {0x3A, 0x7A, 0x3A, 0x7A}, 0x3A}},
         0,
         8},
        // The value read most often is kept, not the first.
        {"the most frequent value",
         3,
         {1, 5, 3, 1, 7, 3, 1, 5, 3, 7, 5},
         {1, 5, 3},
         {{0x0101, {5, 7, 5, 7, 5}, 5}},
         0,
         11},
        {"two cells unstable",
         2,
         {4, 2, 6, 5, 2, 7, 4, 5, 6, 7},
         {4, 2, 6},
         {{0x0100, {4, 5, 4, 5}, 4}, {0x0102, {6, 7, 6, 7}, 6}},
         0,
         10},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPort port;
        port.script.assign(c.script.begin(), c.script.end());
        Programmer programmer(port);
        testing::make_bidirectional(programmer, 1);
        std::vector<std::uint8_t> dest(3, 0xEE);
        NullProgress quiet;
        const ReadResult r = read_chip(programmer, 0x0100, 3, dest.data(), quiet, c.passes);
        EXPECT_EQ(r.outcome, c.unstable.empty() ? ReadOutcome::complete : ReadOutcome::unstable);
        EXPECT_EQ(dest, c.kept);
        EXPECT_EQ(r.unstable, c.unstable);
        EXPECT_EQ(r.read_again, c.read_again);
        EXPECT_EQ(r.passes, c.passes);
        EXPECT_EQ(port.data_reads, c.data_reads);
        EXPECT_EQ(r.address, 0x0103);
    }
}

// Each pass is announced before its first address, so a display can count
// the passes behind it.
class PassRecorder final : public ProgressSink {
public:
    std::vector<std::string> events;
    int cancel_at_report = -1;
    void report(std::int32_t address) override {
        events.push_back(std::to_string(address));
        ++reports_;
    }
    bool cancelled() override { return reports_ == cancel_at_report; }
    void begin_pass(int pass, int passes) override {
        events.push_back("pass " + std::to_string(pass) + "/" + std::to_string(passes));
    }

private:
    int reports_ = 0;
};

TEST(VerifiedRead, AnnouncesEachPassAndStopsInTheSecond) {
    ScriptedPort port;
    Programmer programmer(port);
    testing::make_bidirectional(programmer, 1);
    std::vector<std::uint8_t> dest(250);
    PassRecorder progress;
    EXPECT_EQ(read_chip(programmer, 0, 250, dest.data(), progress), ReadOutcome::complete);
    EXPECT_EQ(progress.events, (std::vector<std::string>{"pass 1/2", "0", "100", "200", "pass 2/2",
                                                         "0", "100", "200"}));

    // A Cancel in the second pass stops the read there: it did not go
    // through, so its bytes are not to be used.
    PassRecorder cancelling;
    cancelling.cancel_at_report = 5;
    const ReadResult r = read_chip(programmer, 0, 250, dest.data(), cancelling);
    EXPECT_EQ(r.outcome, ReadOutcome::cancelled);
    EXPECT_EQ(r.address, 100);
}

// The simulated board through the session, as both front ends read.
struct BoardCase {
    const char* name;
    std::vector<std::string> faults;
    ChipOutcomeKind kind;
    std::size_t unstable;
};

TEST(VerifiedRead, OnTheSimulatedBoard) {
    const std::vector<BoardCase> cases = {
        {"a stable chip", {}, ChipOutcomeKind::done, 0},
        {"one unstable cell", {"unstable=0x100"}, ChipOutcomeKind::unstable_read, 1},
        {"several",
         {"unstable=0x100", "unstable=0x1FFF", "unstable=0x0"},
         ChipOutcomeKind::unstable_read,
         3},
        // The simulated cells flicker at random: now and then one gives two
        // reads in a row alike and passes; nearly all of them do not.
        {"every cell, as with no chip seated",
         {"all-unstable"},
         ChipOutcomeKind::unstable_read,
         8000},
    };
    for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
        for (const BoardCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (mode == BoardMode::bidirectional ? ", bi" : ", uni"));
            BackendOptions options;
            options.kind = BackendOptions::Kind::simulated;
            options.sim_chip = ChipType::eprom_2764;
            options.sim_unidirectional = mode == BoardMode::unidirectional;
            for (const std::string& text : c.faults) {
                std::string error;
                const auto fault = parse_fault_switch(text, 8192, error);
                ASSERT_TRUE(fault) << error;
                options.sim_faults.push_back(*fault);
            }
            ChipSession session(open_backend(options));
            auto* board = dynamic_cast<SimulatedBoard*>(session.port().port.get());
            ASSERT_NE(board, nullptr);
            const auto chip = testing::pattern(8192, 3);
            for (std::int32_t a = 0; a < 8192; ++a) {
                board->set_chip_byte(a, chip[static_cast<std::size_t>(a)]);
            }
            session.detect();
            session.programmer().chip_type = ChipType::eprom_2764;

            class : public LoopDisplay {
            public:
                void begin(std::int32_t, std::int32_t) override {}
                void end() override {}
                void report(std::int32_t) override {}
            } display;
            std::vector<std::uint8_t> bytes(8192);
            const ChipOutcome o = session.read(0, 8192, bytes.data(), display);
            EXPECT_EQ(o.kind, c.kind);
            EXPECT_TRUE(o.completed_on_board());
            if (c.unstable >= 8000) {
                EXPECT_GE(o.unstable.size(), c.unstable);
            } else {
                EXPECT_EQ(o.unstable.size(), c.unstable);
            }
            // The stable cells keep what the chip holds; each unstable one
            // the value it read most often.
            std::size_t next = 0;
            for (std::int32_t a = 0; a < 8192; ++a) {
                const auto at = static_cast<std::size_t>(a);
                if (next < o.unstable.size() && o.unstable[next].address == a) {
                    ASSERT_EQ(bytes[at], o.unstable[next].kept) << a;
                    ASSERT_EQ(o.unstable[next].reads.size(), 4u);
                    ++next;
                } else if (c.faults.empty() || c.faults[0] != "all-unstable") {
                    ASSERT_EQ(bytes[at], chip[at]) << a;
                }
            }
            const std::string words = read_verdict(o);
            if (c.unstable == 0) {
                EXPECT_EQ(words, "Read 8192 bytes: verified (2 reads agree)");
            } else if (c.unstable == 1) {
                EXPECT_TRUE(words.starts_with("Read 8192 bytes, 1 cell unstable: $0100 read $"))
                    << words;
                EXPECT_TRUE(
                    words.ends_with(" \u2014 check the chip's seating and the board's power"))
                    << words;
            }
            testing::expect_no_protocol_violations(*board, ChipType::eprom_2764);
        }
    }
}

// The words of the verdict for a read that went through: every cell listed
// up to the limit, then how many more.
TEST(VerifiedRead, VerdictWords) {
    ChipOutcome o;
    o.loop = ChipLoop::read;
    o.loop_completed = true;
    o.count = 8192;
    o.passes = 2;
    EXPECT_EQ(read_verdict(o), "Read 8192 bytes: verified (2 reads agree)");
    o.read_again = 1;
    EXPECT_EQ(read_verdict(o),
              "Read 8192 bytes: verified (2 reads agree; 1 cell agreed when read again)");
    o.read_again = 0;
    o.kind = ChipOutcomeKind::unstable_read;
    o.unstable = {{0x0100, {0x3A, 0x7A, 0x3A, 0x7A}, 0x3A}};
    EXPECT_EQ(read_verdict(o), "Read 8192 bytes, 1 cell unstable: $0100 read $3A, $7A, $3A, $7A "
                               "\u2014 check the chip's seating and the board's power");
    for (std::int32_t a = 1; a < 20; ++a) {
        o.unstable.push_back({0x0100 + a, {1, 2, 1, 2}, 1});
    }
    const std::string all = read_verdict(o, 100);
    const std::string some = read_verdict(o, 16);
    EXPECT_TRUE(all.starts_with("Read 8192 bytes, 20 cells unstable \u2014 check the chip's "
                                "seating and the board's power:\n$0100 read $3A, $7A, $3A, $7A\n"
                                "$0101 read $01, $02, $01, $02\n"))
        << all;
    EXPECT_TRUE(all.ends_with("\n$0113 read $01, $02, $01, $02")) << all;
    EXPECT_TRUE(some.ends_with("\n$010F read $01, $02, $01, $02\nand 4 more")) << some;
    // A single read verifies nothing and says nothing; a read that did not
    // go through has no verdict.
    o.passes = 1;
    EXPECT_EQ(read_verdict(o), "");
    o.passes = 2;
    o.kind = ChipOutcomeKind::board_lost;
    EXPECT_EQ(read_verdict(o), "");
}

} // namespace
} // namespace tarvello
