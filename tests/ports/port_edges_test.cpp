// The port details at their edges: the process's own system calls behind the
// seam, /proc/ioports text as the kernel may end it, the highest bases the
// ports accept, the ECP mode names and the advice for a device that will not
// open.
#include "ports/io_ports.h"
#include "ports/ppdev_port.h"
#include "ports/raw_io_port.h"
#include "ports/system_calls.h"
#include "tests/ports/fake_kernel.h"
#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tarvello {
namespace {

using testing::FakeKernel;
using Calls = std::vector<std::string>;

bool has_call(const Calls& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The real calls, on a file of the test's own: /proc files and /dev/port are
// read through these on the machine with the board.
TEST(RealSystemCalls, ReadTextFileAndPreadOnARealFile) {
    testing::TempFolder folder("tarvello-syscalls");
    const std::string path = folder.file("base-addr");
    // Longer than one chunk of the reader, so its loop is what is tested.
    std::string text;
    for (int i = 0; text.size() < 10000; ++i) {
        text += std::to_string(i) + "\t";
    }
    std::ofstream(path, std::ios::binary) << text;

    SystemCalls& sys = system_calls();
    EXPECT_EQ(sys.read_text_file(path), text);

    errno = 0;
    EXPECT_EQ(sys.read_text_file(folder.file("missing")), std::nullopt);
    EXPECT_EQ(errno, ENOENT);

    const int fd = sys.open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char got[4] = {};
    EXPECT_EQ(sys.pread(fd, got, 4, 2), 4);
    EXPECT_EQ(std::string(got, 4), text.substr(2, 4));
    // At the end of the file: nothing, and no error.
    EXPECT_EQ(sys.pread(fd, got, 4, static_cast<off_t>(text.size())), 0);
    struct stat status {};
    EXPECT_EQ(sys.fstat(fd, &status), 0);
    EXPECT_EQ(status.st_size, static_cast<off_t>(text.size()));
    EXPECT_EQ(sys.close(fd), 0);
    errno = 0;
    EXPECT_EQ(sys.pread(fd, got, 4, 0), -1);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(sys.open(folder.file("missing").c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
}

// The kernel ends /proc/ioports with a newline, but a file read in part, or
// given with --ioports, may stop anywhere.
TEST(IoPorts, TheLastLineNeedsNoNewline) {
    const std::vector<IoPortRange> ranges = io_port_ranges("  0278-027a : parport1\n"
                                                           "  0378-037a : parport0");
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].first, 0x378u);
    EXPECT_EQ(ranges[1].last, 0x37Au);
    EXPECT_EQ(ranges[1].holder, "parport0");
    EXPECT_TRUE(lists_parallel_port("0378-037a : parport0", 0x378));
}

#if defined(__x86_64__) || defined(__i386__)

// A base's three registers must lie in the 64K I/O space; an ECP port's
// extended control register, 0x402 above the base, as well.
TEST(RawIoKernel, TheHighestBaseAndTheHighestEcrAddress) {
    struct Case {
        const char* name;
        std::uint16_t base;
        std::string ioports;
        bool opens;
        const char* ecr_permission; // the ECP registers' ioperm; null: never asked
    };
    const std::vector<Case> cases = {
        {"0xFFFD: registers up to 0xFFFF", 0xFFFD, "", true, nullptr},
        {"0xFFFE: the control register would be 0x10000", 0xFFFE, "", false, nullptr},
        {"ECR at 0xFFFF", 0xFBFD, "  fffd-ffff : parport0\n", true, "ioperm 0xFFFD 3 1"},
        {"ECR past 0xFFFF", 0xFBFE, "  fffe-ffff : parport0\n", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKernel kernel;
        kernel.files = {{"/proc/ioports", c.ioports}};
        std::string error;
        auto port = RawIoPort::open(c.base, error, kernel);
        EXPECT_EQ(port != nullptr, c.opens) << error;
        const Calls calls = kernel.take();
        if (c.ecr_permission != nullptr) {
            EXPECT_TRUE(has_call(calls, c.ecr_permission)) << ::testing::PrintToString(calls);
        } else {
            EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                    [](const std::string& s) { return s.starts_with("ioperm"); }),
                      c.opens ? 1 : 0)
                << ::testing::PrintToString(calls);
        }
    }
}

// Modes 4, 6 and 7 of the ECR (EPP, test, configuration) named in the note,
// and an ECP port found through the eighth parport the kernel lists.
TEST(RawIoKernel, EveryEcpModeIsNamedAndEveryParportIsLookedAt) {
    struct Case {
        const char* name;
        std::uint8_t ecr;
        int parport;
        const char* note;
    };
    const std::vector<Case> cases = {
        {"EPP", 0x80, 0, "set from EPP to PS/2"},
        {"test", 0xC0, 0, "set from test to PS/2"},
        {"configuration", 0xE0, 0, "set from configuration to PS/2"},
        {"eighth parport", 0x60, 7, "set from ECP to PS/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKernel kernel;
        const std::string dir = "/proc/sys/dev/parport/parport" + std::to_string(c.parport);
        kernel.files = {{dir + "/base-addr", "888\t1912\n"}, {dir + "/modes", "PCSPP,ECP\n"}};
        kernel.io[0x77A] = c.ecr;
        std::string error;
        auto port = RawIoPort::open(0x378, error, kernel);
        ASSERT_NE(port, nullptr) << error;
        EXPECT_NE(port->mode_note().find(c.note), std::string::npos) << port->mode_note();
        EXPECT_TRUE(has_call(kernel.take(), "outb 0x20 0x77A"));
    }
}

#endif

// The highest base-addr a ppdev port's control register can be read at.
TEST(PpdevKernel, TheHighestBaseAddressIsUsedAndOnePastItIsNot) {
    for (const auto& [text, base] : std::vector<std::pair<std::string, std::uint32_t>>{
             {"65533\t0\n", 0xFFFD}, {"65534\t0\n", 0}}) {
        SCOPED_TRACE(text);
        FakeKernel kernel;
        kernel.files = {{"/proc/sys/dev/parport/parport0/base-addr", text}};
        std::string error;
        auto port = PpdevPort::open("/dev/parport0", error, kernel);
        ASSERT_NE(port, nullptr) << error;
        EXPECT_EQ(port->base(), base);
        EXPECT_EQ(port->control_readable(), base != 0) << port->control_unreadable_reason();
    }
}

// A device node with no port behind it, or one another program holds: the
// open itself fails, and the words say what to do.
TEST(PpdevKernel, AnOpenRefusedForAMissingOrBusyPortSaysWhatToDo) {
    struct Case {
        int error_number;
        const char* advice;
    };
    const std::vector<Case> cases = {
        {ENXIO, "no parallel port behind this device; is the parport_pc module loaded?"},
        {ENODEV, "no parallel port behind this device; is the parport_pc module loaded?"},
        {EBUSY, "the port is in use by another program or driver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error_number);
        FakeKernel kernel;
        kernel.open_errors["/dev/parport0"] = c.error_number;
        std::string error;
        EXPECT_EQ(PpdevPort::open("/dev/parport0", error, kernel), nullptr);
        EXPECT_NE(error.find(std::string("/dev/parport0: ") + std::strerror(c.error_number) +
                             " - " + c.advice),
                  std::string::npos)
            << error;
    }
}

} // namespace
} // namespace tarvello
