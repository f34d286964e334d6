// The raw I/O backend's own calls against a fake kernel: the permission it
// asks for, the registers it reaches, and an ECP port's mode.
#include "ports/raw_io_port.h"
#include "tests/ports/fake_kernel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvello {
namespace {

using testing::FakeKernel;
using Calls = std::vector<std::string>;

#if defined(__x86_64__) || defined(__i386__)

// The fake kernel logs each call as text, so one comparison of the whole list checks the
// addresses, the values and their order. Data is at the base, status at base + 1 and control at
// base + 2, which is why ioperm asks for 3 ports from 0x378.
TEST(RawIoKernel, RegistersAreBaseToBasePlusTwoAndThePermissionIsDroppedAtClose) {
    FakeKernel kernel;
    kernel.files.clear(); // nothing says ECP
    kernel.io[0x379] = 0x5F;
    kernel.io[0x37A] = 0xC4;
    std::string error;
    auto port = RawIoPort::open(0x378, error, kernel);
    ASSERT_NE(port, nullptr) << error;
    EXPECT_EQ(port->mode_note(), "");
    port->write_data(0x3C);
    port->write_control(0x23);
    EXPECT_EQ(port->read_status(), 0x5F);
    // No data byte was preset: the fake answers with what the last outb left at 0x378. Likewise
    // the 0x04 read back below replaced the preset 0xC4 and the 0x23.
    EXPECT_EQ(port->read_data(), 0x3C);
    port->write_control(0x04);
    EXPECT_EQ(port->read_control(), 0x04);
    port.reset();
    Calls calls = kernel.take();
    // File reads are logged as "read ..." and are not the subject here; the trailing space in the
    // prefix keeps the match to those entries, and register reads appear as "inb ...".
    std::erase_if(calls, [](const std::string& c) { return c.starts_with("read "); });
    EXPECT_EQ(calls, (Calls{"ioperm 0x378 3 1", "outb 0x3C 0x378", "outb 0x23 0x37A", "inb 0x379",
                            "inb 0x378", "outb 0x04 0x37A", "inb 0x37A", "ioperm 0x378 3 0"}));
}

// EPERM means the process lacks the privilege, ENOSYS that the kernel does not offer the call, so
// the two need different advice although the calls made are the same.
TEST(RawIoKernel, WithoutThePermissionSaysWhatIsNeededAndTouchesNoPort) {
    for (const int e : {EPERM, ENOSYS}) {
        FakeKernel kernel;
        kernel.failures["ioperm"] = {e};
        std::string error;
        EXPECT_EQ(RawIoPort::open(0x378, error, kernel), nullptr);
        EXPECT_NE(error.find("0x378-0x37A"), std::string::npos) << error;
        EXPECT_NE(error.find(e == EPERM ? "CAP_SYS_RAWIO" : "no raw port access"),
                  std::string::npos)
            << error;
        // The failed request is the whole list: no register access, and no matching release, since
        // nothing was granted.
        EXPECT_EQ(kernel.take(), Calls{"ioperm 0x378 3 1"});
    }
}

// A port the kernel found ECP-capable goes to PS/2 mode for the run, from
// whatever mode the BIOS left, and back at close.
TEST(RawIoKernel, AnEcpPortIsSetToByteModeForTheRunAndRestored) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        // The ECR's top three bits select the mode: 0x15 >> 5 is 0 (SPP), 0x35 >> 5 is 1 (PS/2),
        // 0x75 >> 5 is 3 (ECP).
        std::uint8_t ecr;
        Calls ecr_calls; // what open does at the ECR
        // The ECR gets back the exact byte that was read at open, low bits included, and this must
        // come before its ioperm is dropped, as an outb without the permission would fault.
        Calls close_calls;
        const char* note; // part of the tooltip note; empty for none
    };
    const std::string parport0 = "/proc/sys/dev/parport/parport0/";
    // The ECR sits at base + 0x402, here 0x77A, inside a second range of three ports from 0x778.
    // In base-addr the same pair is in decimal: 888 is 0x378 and 1912 is 0x778.
    const std::vector<Case> cases = {
        {"SPP mode, ECP in /proc/ioports",
         {{"/proc/ioports", "  0378-037a : parport0\n  0778-077a : parport0\n"}},
         0x15,
         {"ioperm 0x778 3 1", "inb 0x77A", "outb 0x34 0x77A"},
         {"outb 0x15 0x77A", "ioperm 0x778 3 0", "ioperm 0x378 3 0"},
         "set from SPP to PS/2 (byte) mode"},
        {"ECP mode, ECP among the parport's modes",
         {{parport0 + "base-addr", "888\t1912\n"}, {parport0 + "modes", "PCSPP,TRISTATE,ECP\n"}},
         0x75,
         {"ioperm 0x778 3 1", "inb 0x77A", "outb 0x34 0x77A"},
         {"outb 0x75 0x77A", "ioperm 0x778 3 0", "ioperm 0x378 3 0"},
         "set from ECP to PS/2"},
        {"already PS/2",
         {{"/proc/ioports", "  0778-077a : parport0\n"}},
         0x35,
         {"ioperm 0x778 3 1", "inb 0x77A"},
         {"ioperm 0x778 3 0", "ioperm 0x378 3 0"},
         "already in PS/2"},
        {"nothing answers at the ECR",
         {{"/proc/ioports", "  0778-077a : parport0\n"}},
         0xFF,
         {"ioperm 0x778 3 1", "inb 0x77A"},
         {"ioperm 0x778 3 0", "ioperm 0x378 3 0"},
         ""},
        // Another device's range there, or a port without ECP: not touched.
        {"not ECP",
         {{"/proc/ioports", "  0778-077a : someotherdevice\n"},
          {parport0 + "base-addr", "888\t1912\n"},
          {parport0 + "modes", "PCSPP,TRISTATE\n"}},
         0x15,
         {},
         {"ioperm 0x378 3 0"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKernel kernel;
        // Assigning the whole map also removes the files a new FakeKernel starts with, so only the
        // case's own files can speak for or against ECP.
        kernel.files = c.files;
        kernel.io[0x77A] = c.ecr;
        std::string error;
        auto port = RawIoPort::open(0x378, error, kernel);
        ASSERT_NE(port, nullptr) << error;
        Calls calls = kernel.take();
        std::erase_if(calls, [](const std::string& s) { return s.starts_with("read "); });
        Calls expected{"ioperm 0x378 3 1"};
        expected.insert(expected.end(), c.ecr_calls.begin(), c.ecr_calls.end());
        EXPECT_EQ(calls, expected);
        // An empty note needs its own check: find("") succeeds in any string, so the branch below
        // would accept any text.
        if (*c.note == '\0') {
            EXPECT_EQ(port->mode_note(), "");
        } else {
            EXPECT_NE(port->mode_note().find(c.note), std::string::npos) << port->mode_note();
        }
        port.reset();
        // The take() above emptied the log, so this list holds only what closing the port did.
        EXPECT_EQ(kernel.take(), c.close_calls);
    }
}

// The ECR is an extra: losing it leaves a note for the user, while losing the base range makes
// open fail.
TEST(RawIoKernel, AnUnreachableEcrIsSaidAndTheRunGoesOn) {
    FakeKernel kernel;
    kernel.files = {{"/proc/ioports", "  0778-077a : parport0\n"}};
    // The 2 picks the second ioperm call. The first, for 0x378, has to succeed or open would
    // return null; the refusal then hits the request for 0x778.
    kernel.failures["ioperm"] = {EPERM, 2};
    std::string error;
    auto port = RawIoPort::open(0x378, error, kernel);
    ASSERT_NE(port, nullptr) << error;
    EXPECT_NE(port->mode_note().find("cannot be reached"), std::string::npos) << port->mode_note();
    EXPECT_NE(port->mode_note().find("BIOS"), std::string::npos);
    port.reset();
    EXPECT_EQ(kernel.calls.back(), "ioperm 0x378 3 0");
}

#endif

} // namespace
} // namespace tarvello
