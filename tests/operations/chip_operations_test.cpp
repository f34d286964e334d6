#include "operations/chip_operations.h"

#include "protocol/programmer.h"
#include "tests/operations/recording_progress.h"
#include "tests/operations/scripted_port.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvello {
namespace {

using testing::every;
using testing::make_bidirectional;
using testing::RecordingProgress;
using testing::ScriptedPort;

struct Rig {
    explicit Rig(std::int32_t chip_type = 1) { make_bidirectional(programmer, chip_type); }
    ScriptedPort port;
    Programmer programmer{port};
    RecordingProgress progress;
};

const char* name(EmptyTestOutcome o) {
    switch (o) {
    case EmptyTestOutcome::empty:
        return "empty";
    case EmptyTestOutcome::not_empty:
        return "not empty";
    case EmptyTestOutcome::read_error:
        return "read error";
    case EmptyTestOutcome::cancelled:
        return "cancelled";
    case EmptyTestOutcome::port_error:
        return "port error";
    }
    return "?";
}

struct SixReads {
    std::array<std::uint8_t, 6> reads;
    EmptyTestOutcome expected;
};

// The six reads at address 0; every other address reads 0xFF. Only the
// last two pairs must each agree, and only the last pair's value is judged.
const SixReads six_read_cases[] = {
    {{0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFF}, EmptyTestOutcome::empty},
    {{0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}, EmptyTestOutcome::read_error},
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF}, EmptyTestOutcome::read_error},
    {{0x12, 0x12, 0x34, 0x34, 0xFF, 0xFF}, EmptyTestOutcome::empty},
    {{0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x12}, EmptyTestOutcome::not_empty},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, EmptyTestOutcome::not_empty},
};

TEST(EmptyTest, SixReadsPerAddress) {
    for (const auto& c : six_read_cases) {
        Rig rig;
        rig.port.script.assign(c.reads.begin(), c.reads.end());
        const auto got = empty_test(rig.programmer, rig.progress).outcome;
        SCOPED_TRACE(std::string("expected ") + name(c.expected) + ", got " + name(got));
        EXPECT_EQ(got, c.expected);
        // A failure stops at address 0; a pass reads the whole 2764.
        const int expected_reads = c.expected == EmptyTestOutcome::empty ? 6 * 8192 : 6;
        EXPECT_EQ(rig.port.data_reads, expected_reads);
    }
}

TEST(EmptyTest, AllZeroChipIsNotEmpty) {
    Rig rig;
    rig.port.fallback = 0x00;
    EXPECT_EQ(empty_test(rig.programmer, rig.progress), EmptyTestOutcome::not_empty);
    EXPECT_EQ(rig.progress.addresses, std::vector<std::int32_t>{0});
}

// A failure at 250 stops there; the last report is the multiple of 100
// below it.
TEST(EmptyTest, StopsAtTheFirstBadAddress) {
    Rig rig;
    rig.port.script.assign(6 * 250, 0xFF);
    rig.port.fallback = 0x7F;
    EXPECT_EQ(empty_test(rig.programmer, rig.progress), EmptyTestOutcome::not_empty);
    EXPECT_EQ(rig.port.data_reads, 6 * 251);
    EXPECT_EQ(rig.progress.addresses, (std::vector<std::int32_t>{0, 100, 200}));
}

TEST(EmptyTest, RangeFollowsTheChipType) {
    for (const std::int32_t type : {1, 2, 4, 8}) {
        SCOPED_TRACE("chip_type " + std::to_string(type));
        Rig rig(type);
        EXPECT_EQ(empty_test(rig.programmer, rig.progress), EmptyTestOutcome::empty);
        const std::int32_t size = type * 8192;
        EXPECT_EQ(rig.port.data_reads, 6 * size);
        EXPECT_EQ(rig.progress.addresses, every(100, 0, size - 1));
    }
}

struct ProgressCase {
    std::int32_t start;
    std::int32_t count;
    std::vector<std::int32_t> expected;
};

// Each pass reports its addresses from the range's start again.
TEST(ReadChip, ReportsOnTheChipAddress) {
    const ProgressCase cases[] = {
        {5, 50, {}},
        {0, 1, {0}},
        {0, 250, {0, 100, 200}},
        {150, 200, {200, 300}},
        {65400, 136, {65400, 65500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("read " + std::to_string(c.count) + " from " + std::to_string(c.start));
        Rig rig(8);
        std::vector<std::uint8_t> dest(static_cast<std::size_t>(c.count));
        read_chip(rig.programmer, c.start, c.count, dest.data(), rig.progress, single_read);
        EXPECT_EQ(rig.progress.addresses, c.expected);
        rig.progress.addresses.clear();
        read_chip(rig.programmer, c.start, c.count, dest.data(), rig.progress);
        std::vector<std::int32_t> twice = c.expected;
        twice.insert(twice.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(rig.progress.addresses, twice);
    }
}

// A single read: one read per byte, stored from offset 0 on, nothing past the count.
TEST(ReadChip, StoresOneReadPerByteFromOffsetZero) {
    Rig rig;
    for (int i = 0; i < 300; ++i) {
        rig.port.script.push_back(static_cast<std::uint8_t>(i * 7));
    }
    std::vector<std::uint8_t> dest(257, 0xA5);
    read_chip(rig.programmer, 4096, 256, dest.data(), rig.progress, single_read);
    EXPECT_EQ(rig.port.data_reads, 256);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(dest[i], static_cast<std::uint8_t>(i * 7)) << "offset " << i;
    }
    EXPECT_EQ(dest[256], 0xA5);
}

TEST(WriteChip, ReportsEveryTenthChipAddress) {
    const ProgressCase cases[] = {
        {0, 25, {0, 10, 20}},
        {5, 25, {10, 20}},
        {1, 9, {}},
        {65530, 6, {65530}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("write " + std::to_string(c.count) + " from " + std::to_string(c.start));
        Rig rig(8);
        rig.port.echo_data = true;
        rig.port.blank_reads = c.count;
        const std::vector<std::uint8_t> source(static_cast<std::size_t>(c.count), 0x5A);
        EXPECT_EQ(write_chip(rig.programmer, c.start, c.count, source.data(), rig.progress),
                  WriteOutcome::success);
        EXPECT_EQ(rig.progress.addresses, c.expected);
    }
}

// A chip that reads 0xFF whatever is programmed: 0xFF "takes", the first
// other byte does not, and the write goes no further.
TEST(WriteChip, StopsAtTheFirstByteThatDoesNotTake) {
    Rig rig;
    rig.port.fallback = 0xFF;
    const std::vector<std::uint8_t> source{0xFF, 0xFF, 0x00, 0xFF, 0xFF};
    const WriteResult result = write_chip(rig.programmer, 8, 5, source.data(), rig.progress);
    EXPECT_EQ(result.outcome, WriteOutcome::write_error);
    EXPECT_EQ(result.address, 10);
    EXPECT_EQ(result.wanted, 0x00);
    EXPECT_EQ(result.read, 0xFF);
    EXPECT_EQ(result.pulses, 50);
    EXPECT_EQ(result.start, 8);
    EXPECT_EQ(result.last_programmed, 9);
    // One read of each byte before the first pulse, one verify read for
    // each 0xFF, then 50 tries for the 0x00; nothing after it is touched.
    EXPECT_EQ(rig.port.data_reads, 5 + 1 + 1 + 50);
}

// A board that never raises the acknowledge line: the pulses time out and
// the byte counts as not written. The clock moves 1 ms per look.
TEST(WriteChip, BoardThatNeverAcknowledgesGivesWriteError) {
    Rig rig;
    rig.port.status = 0x00;
    rig.port.echo_data = true;
    rig.port.blank_reads = 20;
    auto now = std::chrono::steady_clock::time_point{};
    rig.programmer.pulse_timeout = std::chrono::milliseconds(5);
    rig.programmer.clock = [&now] {
        now += std::chrono::milliseconds(1);
        return now;
    };
    const std::vector<std::uint8_t> source(20, 0x00);
    const WriteResult result = write_chip(rig.programmer, 0, 20, source.data(), rig.progress);
    EXPECT_EQ(result.outcome, WriteOutcome::pulse_timeout);
    EXPECT_EQ(result.address, 0);
    EXPECT_EQ(result.last_programmed, -1);
    EXPECT_EQ(rig.progress.addresses, std::vector<std::int32_t>{0});
}

TEST(CompareChip, EqualWhenEveryByteMatches) {
    Rig rig(8);
    std::vector<std::uint8_t> source;
    for (int i = 0; i < 250; ++i) {
        source.push_back(static_cast<std::uint8_t>(i));
        rig.port.script.push_back(static_cast<std::uint8_t>(i));
    }
    EXPECT_EQ(compare_chip(rig.programmer, 150, 250, source.data(), rig.progress),
              CompareOutcome::equal);
    EXPECT_EQ(rig.port.data_reads, 250);
    EXPECT_EQ(rig.progress.addresses, (std::vector<std::int32_t>{200, 300}));
}

// The compare reads on to the end, one read per address as before, and
// keeps the first difference with both bytes and the number of differences.
TEST(CompareChip, NamesTheFirstDifferenceAndCountsThemAll) {
    for (const int differing : {0, 117, 249}) {
        SCOPED_TRACE("difference at " + std::to_string(differing));
        Rig rig;
        std::vector<std::uint8_t> source(250, 0x3C);
        rig.port.script.assign(250, 0x3C);
        rig.port.script[static_cast<std::size_t>(differing)] = 0x3D;
        if (differing != 249) {
            rig.port.script[249] = 0x00;
        }
        const CompareResult result =
            compare_chip(rig.programmer, 0, 250, source.data(), rig.progress);
        EXPECT_EQ(result.outcome, CompareOutcome::not_equal);
        EXPECT_EQ(result.address, differing);
        EXPECT_EQ(result.first_difference, differing);
        EXPECT_EQ(result.chip_byte, 0x3D);
        EXPECT_EQ(result.image_byte, 0x3C);
        EXPECT_EQ(result.differences, differing == 249 ? 1 : 2);
        EXPECT_EQ(rig.port.data_reads, 250);
    }
}

} // namespace
} // namespace tarvello
