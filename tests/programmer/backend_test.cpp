// The ppdev and raw I/O backends: control byte mapping and opening errors.
#include "programmer/ppdev_port.h"
#include "programmer/raw_io_port.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tarvello {
namespace {

using Direction = PpdevPort::ControlWrite::Direction;

// Checks how a raw control byte is split up for ppdev, and what the error text says when a port
// cannot be opened. The table half calls PpdevPort::map_control, which needs no device. The other
// half passes unusable targets to PpdevPort::open and RawIoPort::open and searches the error
// string for fragments. Tests that depend on missing privileges skip themselves when the process
// has them.
struct MappingCase {
    int raw;
    bool reversed;
    Direction direction;
    int lines;
    bool interrupt_enable_dropped;
};

class PpdevControlMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(PpdevControlMapping, MapsToDataDirectionPlusTheFourLineBits) {
    const auto& c = GetParam();
    const auto w = PpdevPort::map_control(static_cast<std::uint8_t>(c.raw), c.reversed);
    EXPECT_EQ(w.direction, c.direction);
    EXPECT_EQ(w.lines, c.lines);
    EXPECT_EQ(w.interrupt_enable_dropped, c.interrupt_enable_dropped);
}

// The low nibble passes through as the line bits, bit 5 is weighed against the current direction,
// and bit 4 becomes the dropped flag. So 0x3F on forward lines gives reverse, 0x0F and true, while
// the top two bits of 0xC5 change nothing.
INSTANTIATE_TEST_SUITE_P(
    Bytes, PpdevControlMapping,
    ::testing::Values(
        // The input-mode byte turns the data lines round once.
        MappingCase{0x23, false, Direction::reverse, 0x03, false},
        MappingCase{0x23, true, Direction::keep, 0x03, false},
        // Any byte without bit 5 while reversed drives the data lines again.
        MappingCase{0x03, true, Direction::forward, 0x03, false},
        MappingCase{0x0B, true, Direction::forward, 0x0B, false},
        MappingCase{0x03, false, Direction::keep, 0x03, false},
        MappingCase{0x04, false, Direction::keep, 0x04, false},
        MappingCase{0x00, false, Direction::keep, 0x00, false},
        MappingCase{0x0F, false, Direction::keep, 0x0F, false},
        // write_latch(8): interrupt enable cannot be set, the lines are unaffected.
        MappingCase{0x1B, false, Direction::keep, 0x0B, true},
        MappingCase{0x3F, false, Direction::reverse, 0x0F, true},
        MappingCase{0xC5, false, Direction::keep, 0x05, false}));

// The process id keeps parallel test processes apart; two objects alive in one process would share
// the same file.
struct TempFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("tarvello_not_a_port_" + std::to_string(::getpid()) + ".bin");
    TempFile() { std::ofstream(path) << "x"; }
    ~TempFile() { std::filesystem::remove(path); }
};

TEST(PpdevOpen, ReasonsTheUserCanActOn) {
    TempFile regular;
    struct Case {
        std::string device;
        std::vector<std::string> mentions;
    };
    // The first path fails because nothing is there. The other two exist, so their messages must
    // name the PPEXCL request instead.
    const std::vector<Case> cases = {
        {"/dev/tarvello-no-such-parport",
         {"/dev/tarvello-no-such-parport: ", "No such file", "parport_pc"}},
        {"/dev/null", {"/dev/null: ", "PPEXCL", "not a parallel port"}},
        {regular.path.string(), {regular.path.string() + ": ", "PPEXCL", "not a parallel port"}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(PpdevPort::open(c.device, error), nullptr) << c.device;
        for (const auto& m : c.mentions) {
            EXPECT_NE(error.find(m), std::string::npos) << error << " lacks " << m;
        }
    }
}

TEST(PpdevOpen, PermissionDeniedPointsAtTheLpGroup) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root opens any file";
    }
    TempFile locked;
    // Replaces the whole mode, so even the owner running the test is denied.
    std::filesystem::permissions(locked.path, std::filesystem::perms::none);
    std::string error;
    EXPECT_EQ(PpdevPort::open(locked.path.string(), error), nullptr);
    EXPECT_NE(error.find("Permission denied - add your user to the lp group"), std::string::npos)
        << error;
}

TEST(RawIoOpen, RefusesABaseWhoseRegistersPassTheEndOfTheIoSpace) {
    std::string error;
    // Three registers are needed, base to base + 2: 0xFFFE + 2 = 0x10000, one past the last port
    // 0xFFFF. There is no skip here, so the refusal must come with or without privilege.
    EXPECT_EQ(RawIoPort::open(0xFFFE, error), nullptr);
    EXPECT_NE(error.find("0xFFFE"), std::string::npos) << error;
}

TEST(RawIoOpen, WithoutPrivilegeSaysWhatIsNeeded) {
    // Opening only asks for the permission; it touches no port.
    std::string error;
    auto port = RawIoPort::open(0x378, error);
    if (port) {
        GTEST_SKIP() << "this process may do raw port I/O";
    }
    EXPECT_NE(error.find("0x378-0x37A"), std::string::npos) << error;
    // Only a refused permission has to name the capability; other failures need just some advice
    // after the dash.
    if (error.find("Operation not permitted") != std::string::npos) {
        EXPECT_NE(error.find("CAP_SYS_RAWIO"), std::string::npos) << error;
    } else {
        EXPECT_NE(error.find(" - "), std::string::npos) << "no advice in: " << error;
    }
}

} // namespace
} // namespace tarvello
