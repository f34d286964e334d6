// The ppdev and raw I/O backends: control byte mapping and opening errors.
#include "ports/ppdev_port.h"
#include "ports/raw_io_port.h"
#include "ports/system_calls.h"

#include "tests/child_process.h"
#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvello {
namespace {

using Direction = PpdevPort::ControlWrite::Direction;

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

// A folder of the test's own, holding a file that is no port and, when
// running as root, a character device that is none either.
struct NotAPort {
    testing::TempFolder folder{"tarvello-backend"};
    std::string regular = folder.file("not_a_port.bin");
    std::string device = folder.file("null");
    // Empty when `device` was made and can be opened, else why not.
    std::string no_device;

    NotAPort() {
        std::ofstream(regular) << "x";
        no_device = testing::make_null_device(device);
        if (no_device.empty()) {
            // A folder on a file system mounted nodev holds the node but
            // refuses to open it.
            const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                no_device = device + ": " + std::strerror(errno);
            } else {
                ::close(fd);
            }
        }
    }
};

TEST(PpdevOpen, ReasonsTheUserCanActOn) {
    NotAPort files;
    struct Case {
        std::string device;
        std::vector<std::string> mentions;
    };
    std::vector<Case> cases = {
        {"/dev/tarvello-no-such-parport",
         {"/dev/tarvello-no-such-parport: ", "No such file", "parport_pc"}},
        {files.regular, {files.regular + ": ", "PPEXCL", "not a parallel port"}},
    };
    if (files.no_device.empty()) {
        cases.push_back({files.device, {files.device + ": ", "PPEXCL", "not a parallel port"}});
    }
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(PpdevPort::open(c.device, error), nullptr) << c.device;
        for (const auto& m : c.mentions) {
            EXPECT_NE(error.find(m), std::string::npos) << error << " lacks " << m;
        }
    }
    if (!files.no_device.empty()) {
        GTEST_SKIP() << "the character device case: " << files.no_device;
    }
}

TEST(PpdevOpen, PermissionDeniedPointsAtTheLpGroup) {
    NotAPort files;
    // Root opens any file: the open runs in a child that is "nobody" then.
    ::chmod(files.folder.path().c_str(), 0755);
    std::filesystem::permissions(files.regular, std::filesystem::perms::none);
    const auto error = testing::run_in_child(
        [&] {
            std::string text;
            return PpdevPort::open(files.regular, text) == nullptr ? text : "opened";
        },
        true);
    if (!error) {
        GTEST_SKIP() << "running as root and cannot drop to an unprivileged user";
    }
    EXPECT_NE(error->find("Permission denied - add your user to the lp group"), std::string::npos)
        << *error;
}

TEST(RawIoOpen, RefusesABaseWhoseRegistersPassTheEndOfTheIoSpace) {
    std::string error;
    EXPECT_EQ(RawIoPort::open(0xFFFE, error), nullptr);
    EXPECT_NE(error.find("0xFFFE"), std::string::npos) << error;
}

// The process's own system calls, except that no port is listed as ECP:
// the test below then reads one status register of a real port and never
// changes its mode.
class RealCallsWithoutEcp : public SystemCalls {
public:
    int open(const char* path, int flags) override { return real_.open(path, flags); }
    int close(int fd) override { return real_.close(fd); }
    int ioctl(int fd, unsigned long request, void* argument) override {
        return real_.ioctl(fd, request, argument);
    }
    ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) override {
        return real_.pread(fd, buffer, size, offset);
    }
    int fstat(int fd, struct stat* status) override { return real_.fstat(fd, status); }
    std::optional<std::string> read_text_file(const std::string&) override {
        errno = ENOENT;
        return std::nullopt;
    }
    int ioperm(unsigned long from, unsigned long count, int turn_on) override {
        return real_.ioperm(from, count, turn_on);
    }
    std::uint8_t inb(std::uint16_t port) override { return real_.inb(port); }
    void outb(std::uint8_t value, std::uint16_t port) override { real_.outb(value, port); }

private:
    SystemCalls& real_ = system_calls();
};

// Opens the raw I/O port at 0x378 and, when that succeeds, reads its status
// register once: harmless on a real port, and the first access that needs
// the permission open() asked for. A port handed out without it would be
// killed by a general protection fault there, which is why this runs in a
// child and not in the test runner.
std::string open_and_read_status() {
    RealCallsWithoutEcp calls;
    std::string error;
    auto port = RawIoPort::open(0x378, error, calls);
    if (!port) {
        return "refused: " + error;
    }
    static_cast<void>(port->read_status());
    return "accessed";
}

TEST(RawIoOpen, APortItGivesCanBeAccessedAndARefusalSaysWhatIsNeeded) {
    for (const bool unprivileged : {false, true}) {
        SCOPED_TRACE(unprivileged ? "as nobody" : "as this user");
        const testing::ChildOutcome child = testing::run_child(open_and_read_status, unprivileged);
        if (child.privileges_kept) {
            GTEST_SKIP() << "running as root and cannot drop to an unprivileged user";
        }
        ASSERT_TRUE(child.exited_cleanly()) << "the child was " << child.how_it_ended();
        if (child.text == "accessed") {
            // Only a process with the permission may get a port at all.
            EXPECT_FALSE(unprivileged) << "nobody was given a port";
            continue;
        }
        const std::string& error = child.text;
        EXPECT_EQ(error.rfind("refused: ", 0), 0u) << error;
        EXPECT_NE(error.find("0x378-0x37A"), std::string::npos) << error;
        if (error.find("Operation not permitted") != std::string::npos) {
            EXPECT_NE(error.find("CAP_SYS_RAWIO"), std::string::npos) << error;
        } else {
            EXPECT_NE(error.find(" - "), std::string::npos) << "no advice in: " << error;
        }
    }
}

} // namespace
} // namespace tarvello
