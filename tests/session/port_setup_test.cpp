// open_backend: which port is built, what it says about itself, and the
// image and trace files around a simulated run.
#include "operations/chip_session.h"
#include "operations/port_setup.h"

#include "protocol/programmer.h"
#include "simulator/simulated_board.h"
#include "tests/session/simulated_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tarvello {
namespace {

namespace fs = std::filesystem;

using backend_test::simulated;
using backend_test::started;
using backend_test::TempDir;
using testing::read_text;

// The mode is checked from two independent sides: the description that open_backend writes, and a
// real detection run through the port. A description that disagreed with the way the board answers
// would fail one of them.
TEST(OpenBackend, SimulatedBoardSaysSoAndAnswersInItsMode) {
    for (const bool uni : {false, true}) {
        OpenedPort opened = open_backend(simulated(ChipType::eprom_27512, uni));
        ASSERT_NE(opened.port, nullptr) << opened.error;
        EXPECT_TRUE(opened.simulated);
        EXPECT_TRUE(opened.control_readable);
        EXPECT_NE(opened.description.find(uni ? "Simulated board (unidirectional), 27512"
                                              : "Simulated board (bidirectional), 27512"),
                  std::string::npos)
            << opened.description;
        Programmer p(*opened.port);
        EXPECT_EQ(p.detect_hardware(), uni ? BoardMode::unidirectional : BoardMode::bidirectional);
    }
}

// Switches come as name and optional value: stuck carries 0x100 and is printed as stuck=0x100,
// while control-reads-latch has no value and is printed as its bare name. The description keeps
// the order of the list.
TEST(OpenBackend, FaultSwitchesAreOnInTheBoardAndNamedInTheDescription) {
    BackendOptions o = simulated(ChipType::eprom_27512, true);
    o.sim_faults = {{"stuck", 0x100}, {"control-reads-latch", std::nullopt}};
    OpenedPort opened = open_backend(o);
    ASSERT_NE(opened.port, nullptr) << opened.error;
    EXPECT_NE(opened.description.find("faults switched on: stuck=0x100, control-reads-latch"),
              std::string::npos)
        << opened.description;
    // The port cannot read its control lines back, and says so as ppdev does.
    EXPECT_FALSE(opened.control_readable);
    EXPECT_NE(opened.control_unreadable_reason.find("control-reads-latch"), std::string::npos);
    // The reference cast throws std::bad_cast if the port is anything but the simulated board
    // itself, so the test fails there and never reads a wrong object. No trace file is set in
    // these options.
    const auto& board = dynamic_cast<const SimulatedBoard&>(*opened.port);
    EXPECT_TRUE(board.faults.control_reads_latch);
}

// A value that is no row of the chip table (3 lies between the 27128's 2
// and the 27256's 4) never reaches the socket.
TEST(OpenBackend, ChipTypeOutsideTheTableIsAnError) {
    BackendOptions o = simulated(static_cast<ChipType>(3));
    OpenedPort opened = open_backend(o);
    EXPECT_EQ(opened.port, nullptr);
    // The list of names is taken from chip_names_text, so a chip added to the table changes both
    // sides alike; only the wording in front of it is fixed here.
    EXPECT_EQ(opened.error, "simulated chip 3: must be " + chip_names_text("or"));
}

// A round trip through the file: one port programs a byte and finishes, the file is checked by
// itself, then a second port has to read the same byte from the chip it loads.
TEST(OpenBackend, SimulatedChipIsKeptInItsImageFileBetweenRuns) {
    TempDir dir;
    BackendOptions o = simulated(ChipType::eprom_2764);
    o.sim_image = (dir.path / "chip.bin").string();
    {
        // The inner scope destroys this port before the file is read and before the second
        // open_backend asks for the same image.
        OpenedPort opened = open_backend(o);
        ASSERT_NE(opened.port, nullptr) << opened.error;
        EXPECT_NE(opened.description.find("2764 in the socket"), std::string::npos);
        Programmer p = started(*opened.port, ChipType::eprom_2764);
        p.set_address(0x123);
        ASSERT_TRUE(p.program_byte(0x5A));
        ASSERT_TRUE(opened.finish);
        EXPECT_EQ(opened.finish(), "");
    }
    const std::string saved = read_text(o.sim_image);
    // A 2764 holds 8 KB, and the file holds the whole chip, not just the programmed cell. The
    // neighbour at 0x124 still reads 0xFF, the erased state, so the byte went to one address only.
    ASSERT_EQ(saved.size(), 8192u);
    // The casts matter where char is signed: a stored 0xFF would read as -1 and never equal 0xFF.
    EXPECT_EQ(static_cast<std::uint8_t>(saved[0x123]), 0x5A);
    EXPECT_EQ(static_cast<std::uint8_t>(saved[0x124]), 0xFF);

    OpenedPort again = open_backend(o);
    ASSERT_NE(again.port, nullptr) << again.error;
    // A new Programmer knows nothing of the first run, so detection, chip type and reset are done
    // again before the address is set.
    Programmer p = started(*again.port, ChipType::eprom_2764);
    p.set_address(0x123);
    EXPECT_EQ(p.read_byte(), 0x5A);
}

TEST(OpenBackend, AnImageThatCannotBeLoadedStopsBeforeItCanBeOverwritten) {
    TempDir dir;
    BackendOptions o = simulated(ChipType::eprom_2764);
    o.sim_image = (dir.path / "too_big.bin").string();
    // 65536 bytes are eight times what a 2764 holds, so the image cannot fit the chip chosen
    // above.
    const std::string original(65536, '\x11');
    // The unnamed stream is closed at the end of this statement, so the whole content is in the
    // file before open_backend looks at it.
    std::ofstream(o.sim_image, std::ios::binary) << original;

    OpenedPort opened = open_backend(o);
    EXPECT_EQ(opened.port, nullptr);
    EXPECT_FALSE(opened.error.empty());
    // With no finish there is no closing step left to call that could write a chip over the user's
    // file; the comparison below checks every byte of it.
    EXPECT_FALSE(opened.finish);
    EXPECT_EQ(read_text(o.sim_image), original);
}

TEST(OpenBackend, TraceRecordsEveryAccessInOrder) {
    TempDir dir;
    BackendOptions o = simulated();
    o.trace_file = (dir.path / "trace.txt").string();
    OpenedPort opened = open_backend(o);
    ASSERT_NE(opened.port, nullptr) << opened.error;
    EXPECT_TRUE(opened.simulated);
    Programmer p(*opened.port);
    EXPECT_EQ(p.detect_hardware(), BoardMode::bidirectional);
    ASSERT_TRUE(opened.finish);
    // finish has to come before the file is read: the accesses of a short run are still held back
    // until something writes them out.
    EXPECT_EQ(opened.finish(), "");

    const std::string trace = read_text(o.trace_file);
    std::istringstream lines(trace);
    // "W D 07": operation, register, two upper-case hex digits.
    auto well_formed = [](const std::string& l) {
        auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
        // getline has taken the newline off, so a line is six characters here, as in "W C 00";
        // with its newline it takes seven bytes in the file.
        return l.size() == 6 && (l[0] == 'W' || l[0] == 'R') && l[1] == ' ' &&
               (l[2] == 'D' || l[2] == 'S' || l[2] == 'C') && l[3] == ' ' && hex(l[4]) && hex(l[5]);
    };
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(well_formed(line)) << line;
        all.push_back(line);
    }
    // This has to stop the test, since front() on an empty vector is undefined.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), "W C 00"); // the unidirectional probe starts it
    // At least one read has to be there with the value it returned, so a trace that kept only the
    // writes would fail.
    EXPECT_NE(std::find(all.begin(), all.end(), "R D FF"), all.end());
}

// The trace reaches its file after every operation, not only at the end, so
// a program killed later keeps the record of what it did to the board.
TEST(OpenBackend, TraceIsWrittenOutAfterEachOperation) {
    TempDir dir;
    BackendOptions o = simulated();
    o.trace_file = (dir.path / "trace.txt").string();
    OpenedPort opened = open_backend(o);
    ASSERT_NE(opened.port, nullptr) << opened.error;
    ASSERT_TRUE(opened.after_operation);
    Programmer p(*opened.port);
    ASSERT_EQ(p.detect_hardware(), BoardMode::bidirectional);
    // A detection's few dozen accesses are less than one block of the trace.
    EXPECT_EQ(read_text(o.trace_file), "");
    // Detection alone left the file empty just above, so the text read next can only have come
    // from this call.
    EXPECT_EQ(opened.after_operation(), "");
    const std::string after_detection = read_text(o.trace_file);
    EXPECT_EQ(after_detection.substr(0, 7), "W C 00\n");

    p.set_address(0x10);
    // The value read does not matter; the call is there for the port traffic it adds to the trace.
    p.read_byte();
    EXPECT_EQ(opened.after_operation(), "");
    const std::string after_read = read_text(o.trace_file);
    EXPECT_GT(after_read.size(), after_detection.size());
    // Larger, and starting with the same bytes: the second writing out appends to the record and
    // neither replaces nor reorders what was already there.
    EXPECT_EQ(after_read.compare(0, after_detection.size(), after_detection), 0);
}

// The detection's traffic is on disk as soon as the detection is done, with
// a board and without one: someone debugging "NO HARDWARE!" reads it while
// the program runs.
TEST(OpenBackend, TheSessionWritesOutTheTraceAfterTheDetection) {
    for (const bool board : {true, false}) {
        SCOPED_TRACE(board ? "a board" : "no board");
        TempDir dir;
        BackendOptions o = simulated();
        o.trace_file = (dir.path / "trace.txt").string();
        if (!board) {
            // With this fault detection finds BoardMode::none, yet its probes must reach the file
            // just the same.
            o.sim_faults.push_back({"no-board", std::nullopt});
        }
        // The test never calls after_operation itself, so what appears in the file after detect()
        // was written out by the session.
        ChipSession session(open_backend(o));
        ASSERT_NE(session.port().port, nullptr) << session.port().error;
        EXPECT_EQ(read_text(o.trace_file), "");
        EXPECT_EQ(session.detect().detected, board ? BoardMode::bidirectional : BoardMode::none);
        const std::string trace = read_text(o.trace_file);
        EXPECT_EQ(trace.substr(0, 7), "W C 00\n");
        // Each record is seven bytes with its newline, so a remainder would mean a line cut short:
        // 10 bytes, for example, would leave 3.
        EXPECT_EQ(trace.size() % 7, 0u);
    }
}

// Each case fails at a different point, but the caller sees the same result: no port, nothing to
// finish, and an error that names the cause.
TEST(OpenBackend, FailuresCarryTheirReasonAndGiveNoPort) {
    TempDir dir;
    struct Case {
        const char* name;
        BackendOptions options;
        std::string mentions;
    };
    BackendOptions missing;
    // Nothing of this name exists in the fresh folder, so the outcome does not depend on the
    // parallel ports of the machine running the test.
    missing.device = (dir.path / "parport7").string();
    BackendOptions not_a_port;
    not_a_port.device = (dir.path / "not_a_port.bin").string();
    // An ordinary file that exists and can be opened, so the refusal has to come from finding out
    // that it is no parallel port.
    std::ofstream(not_a_port.device) << "x";
    BackendOptions bad_trace = simulated();
    // The parent folders do not exist, which stops the creation even for root, whom file
    // permissions would not stop. The simulated board itself has valid options, so the trace alone
    // is to blame.
    bad_trace.trace_file = (dir.path / "no" / "such" / "trace.txt").string();
    const std::vector<Case> cases = {
        {"missing device", missing, missing.device + ": No such file or directory"},
        {"not a port", not_a_port, "not a parallel port"},
        {"trace not creatable", bad_trace, bad_trace.trace_file},
    };
    for (const auto& c : cases) {
        OpenedPort opened = open_backend(c.options);
        EXPECT_EQ(opened.port, nullptr) << c.name;
        EXPECT_FALSE(opened.finish) << c.name;
        EXPECT_NE(opened.error.find(c.mentions), std::string::npos)
            << c.name << ": " << opened.error;
    }
}

} // namespace
} // namespace tarvello
