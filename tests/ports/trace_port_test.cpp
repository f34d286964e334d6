// TracePort: one line per access, passed through unchanged, file errors kept.
#include "ports/trace_port.h"
#include "tests/protocol/recording_port.h"
#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvello {
namespace {

// The order of the members matters: path is built from folder, and members are initialised in the
// order they are declared.
struct TraceFile {
    testing::TempFolder folder{"tarvello-trace"};
    std::filesystem::path path = folder.file("trace.txt");
};

// The port below and the file must show the same six accesses. RecordingPort's log uses the format
// of the trace lines, so both are compared with the same text.
TEST(TracePort, LogsEachAccessAsOneLineAndPassesValuesThrough) {
    TraceFile file;
    auto inner = std::make_unique<test::RecordingPort>();
    // Ownership moves into the trace below, so this plain pointer is kept for looking at the port,
    // and it is valid only while the trace lives.
    auto* recording = inner.get();
    recording->status_answers = {0x40};
    recording->data_answers = {0xFF};
    recording->control_answers = {0x04};
    {
        std::string error;
        auto trace = TracePort::open(file.path.string(), std::move(inner), error);
        ASSERT_NE(trace, nullptr) << error;
        trace->write_data(0x07);
        trace->write_control(0x0B);
        EXPECT_EQ(trace->read_status(), 0x40);
        EXPECT_EQ(trace->read_data(), 0xFF);
        EXPECT_EQ(trace->read_control(), 0x04);
        // A lower-case literal with a digit above 9 shows that the file has upper-case hex: 0xa5
        // becomes "A5".
        trace->write_control(0xa5);
        EXPECT_EQ(recording->log, (std::vector<std::string>{"W D 07", "W C 0B", "R S 40", "R D FF",
                                                            "R C 04", "W C A5"}));
        EXPECT_TRUE(trace->error().empty());
    }
    // The block above has destroyed the trace by now. Nothing called flush, so this also shows
    // that closing writes out whatever was still held back.
    EXPECT_EQ(testing::read_text(file.path), "W D 07\nW C 0B\nR S 40\nR D FF\nR C 04\nW C A5\n");
}

// A port whose calls fail from a chosen moment on, as a backend keeps it.
class FailingPort final : public test::RecordingPort {
public:
    // Empty means no failure. The test sets it through its plain pointer between two accesses, as
    // if the second one had failed.
    std::string reason;
    std::string error() const override { return reason; }
    void clear_error() override { reason.clear(); }
};

TEST(TracePort, AFailureOfThePortBelowIsSeenThroughIt) {
    TraceFile file;
    auto inner = std::make_unique<FailingPort>();
    auto* failing = inner.get();
    std::string error;
    auto trace = TracePort::open(file.path.string(), std::move(inner), error);
    ASSERT_NE(trace, nullptr) << error;
    trace->write_data(0x07);
    EXPECT_FALSE(trace->failed());
    failing->reason = "PPWDATA: Input/output error";
    trace->write_data(0x05);
    EXPECT_TRUE(trace->failed());
    EXPECT_EQ(trace->error(), "PPWDATA: Input/output error");
    // Clearing has to reach the port below, since its reason would otherwise still be reported
    // through the trace.
    trace->clear_error();
    EXPECT_FALSE(trace->failed());
    EXPECT_EQ(trace->error(), "");
}

TEST(TracePort, KeepsTheOrderAcrossManyBlocks) {
    TraceFile file;
    std::string error;
    auto trace =
        TracePort::open(file.path.string(), std::make_unique<test::RecordingPort>(), error);
    ASSERT_NE(trace, nullptr) << error;
    // Each line is 7 bytes, such as "W D 07" and its newline, so the file comes to 700000 bytes.
    constexpr int n = 100000;
    for (int i = 0; i < n; ++i) {
        // The cast keeps the low byte, so the values repeat every 256 writes: i = 256 writes 00
        // again.
        trace->write_data(static_cast<std::uint8_t>(i));
    }
    // The trace is still open when the file is read, so the lines must be flushed first.
    ASSERT_TRUE(trace->flush());
    const std::string text = testing::read_text(file.path);
    // Stopping here on a wrong size also protects the loop: substr throws when its start lies
    // beyond the end of the text.
    ASSERT_EQ(text.size(), static_cast<std::size_t>(n) * 7);
    // Eleven lines are sampled, from i = 0 to 99730. For i = 9973 the line starts at byte 69811
    // and must read "W D F5", as 9973 mod 256 is 245.
    for (int i = 0; i < n; i += 9973) {
        EXPECT_EQ(text.substr(static_cast<std::size_t>(i) * 7, 7),
                  test::RecordingPort::line('W', 'D', static_cast<std::uint8_t>(i)) + "\n");
    }
}

TEST(TracePort, AFileThatCannotBeCreatedIsAnError) {
    testing::TempFolder folder{"tarvello-trace"};
    // The parent folder does not exist, and open must report that instead of creating it.
    const std::string path = folder.file("no-such-folder/trace.txt");
    std::string error;
    auto trace = TracePort::open(path, std::make_unique<test::RecordingPort>(), error);
    EXPECT_EQ(trace, nullptr);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(TracePort, AFullDiskIsReportedNotIgnored) {
    // A full device of the test's own, in place of the system's /dev/full.
    testing::TempFolder folder{"tarvello-trace"};
    const std::string full = folder.file("full");
    // A non-empty answer is the reason the node could not be made; that says nothing about
    // TracePort, so the test is skipped.
    if (const std::string why = testing::make_full_device(full); !why.empty()) {
        GTEST_SKIP() << "no full device: " << why;
    }
    std::string error;
    auto inner = std::make_unique<test::RecordingPort>();
    const test::RecordingPort* recording = inner.get();
    auto trace = TracePort::open(full, std::move(inner), error);
    // On a nodev mount the node can be created but not opened. Only this refusal is skipped; any
    // other error goes on to the assertion below.
    if (!trace && error.find("Permission denied") != std::string::npos) {
        GTEST_SKIP() << "device nodes cannot be opened here (nodev): " << error;
    }
    ASSERT_NE(trace, nullptr) << error;
    // The result of the access is not affected by the disk; the failure is looked for at the
    // flush.
    trace->write_data(0x07);
    EXPECT_FALSE(trace->flush());
    // Reported once, as a trace failure: the port itself is fine.
    EXPECT_TRUE(trace->error().empty());
    // The device accepted none of the line, hence the 0 bytes in the message.
    const std::string stopped = "Trace stopped: No space left on device (" + full +
                                "); 0 bytes of it are on disk, the accesses after them are missing";
    EXPECT_EQ(trace->take_failure(), stopped);
    EXPECT_EQ(trace->take_failure(), "");
    // The run still fails at its end: the reason stays.
    EXPECT_EQ(trace->failure(), stopped);
    // Tracing stopped; the accesses still reach the port.
    trace->write_data(0x08);
    // After the first failure flush keeps returning false, even though take_failure has already
    // handed the message out.
    EXPECT_FALSE(trace->flush());
    EXPECT_TRUE(trace->error().empty());
    EXPECT_EQ(recording->log, (std::vector<std::string>{"W D 07", "W D 08"}));
}

// Opening a FIFO for writing normally waits until a reader comes, which would hang the program. A
// non-blocking open fails at once with ENXIO instead, and that is the text expected below.
TEST(TracePort, AFifoWithoutAReaderIsRefusedAtOnce) {
    testing::TempFolder folder{"tarvello-trace"};
    const std::string fifo = folder.file("trace.fifo");
    ASSERT_EQ(testing::make_fifo(fifo), "");
    std::string error;
    auto trace = TracePort::open(fifo, std::make_unique<test::RecordingPort>(), error);
    EXPECT_EQ(trace, nullptr);
    EXPECT_NE(error.find("No such device or address"), std::string::npos) << error;
}

} // namespace
} // namespace tarvello
