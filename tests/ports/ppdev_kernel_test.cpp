// The ppdev backend's own system calls, against a fake kernel: what it asks
// for, in which order, and what it makes of each failure.
#include "ports/ppdev_port.h"
#include "tests/ports/fake_kernel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvello {
namespace {

using testing::FakeKernel;
using Calls = std::vector<std::string>;

std::unique_ptr<PpdevPort> open_on(FakeKernel& kernel, std::string& error,
                                   const std::string& device = "/dev/parport0") {
    return PpdevPort::open(device, error, kernel);
}

TEST(PpdevKernel, OpensClaimsExclusivelyAndFindsTheControlRegister) {
    FakeKernel kernel;
    kernel.io[0x37A] = 0xC4;
    std::string error;
    auto port = open_on(kernel, error);
    ASSERT_NE(port, nullptr) << error;
    EXPECT_EQ(kernel.take(), (Calls{
                                 "open /dev/parport0 O_RDWR|O_CLOEXEC|O_NONBLOCK",
                                 "ioctl 3 PPEXCL",
                                 "ioctl 3 PPCLAIM",
                                 "ioctl 3 PPDATADIR 0",
                                 "fstat 3",
                                 "read /proc/sys/dev/parport/parport0/base-addr",
                                 "open /dev/port O_RDONLY|O_CLOEXEC",
                                 "pread 4 @0x37A",
                             }));
    EXPECT_EQ(port->base(), 0x378u);
    EXPECT_TRUE(port->control_readable());
    // The control lines' levels come from the register itself.
    EXPECT_EQ(port->read_control(), 0xC4);
    EXPECT_EQ(kernel.take(), Calls{"pread 4 @0x37A"});
    EXPECT_EQ(port->error(), "");

    // Closing gives the port back and closes both files.
    port.reset();
    EXPECT_EQ(kernel.take(), (Calls{"close 4", "ioctl 3 PPRELEASE", "close 3"}));
}

TEST(PpdevKernel, TheDeviceMinorNamesTheParportWhoseBaseIsRead) {
    FakeKernel kernel;
    kernel.device_minor = 2;
    kernel.files = {{"/proc/sys/dev/parport/parport2/base-addr", "632\t1656\n"}};
    std::string error;
    auto port = open_on(kernel, error, "/dev/parport2");
    ASSERT_NE(port, nullptr) << error;
    EXPECT_EQ(port->base(), 0x278u);
    EXPECT_TRUE(port->control_readable());
}

TEST(PpdevKernel, OpenFailuresSayWhatToDoAndLeaveNothingOpen) {
    struct Case {
        const char* name;
        int open_errno;      // 0: open succeeds
        const char* failing; // the ioctl that fails, or null
        int error_number;
        std::vector<std::string> mentions;
        Calls last_calls; // how the attempt ended
    };
    const std::vector<Case> cases = {
        {"no device",
         ENOENT,
         nullptr,
         0,
         {"/dev/parport0: No such file or directory", "parport_pc"},
         {"open /dev/parport0 O_RDWR|O_CLOEXEC|O_NONBLOCK"}},
        {"no permission",
         EACCES,
         nullptr,
         0,
         {"/dev/parport0: Permission denied", "lp group"},
         {"open /dev/parport0 O_RDWR|O_CLOEXEC|O_NONBLOCK", "stat /dev/parport0"}},
        {"busy on PPEXCL",
         0,
         "PPEXCL",
         EBUSY,
         {"PPEXCL: Device or resource busy", "in use"},
         {"ioctl 3 PPEXCL", "close 3"}},
        {"busy on claim",
         0,
         "PPCLAIM",
         EBUSY,
         {"PPCLAIM: Device or resource busy", "in use"},
         {"ioctl 3 PPCLAIM", "close 3"}},
        // lp or another program holds the port: the claim is refused with
        // ENXIO, and the user is told who holds it and what to do.
        {"held by another driver",
         0,
         "PPCLAIM",
         ENXIO,
         {"PPCLAIM: No such device or address", "the port is in use",
          "the lp printer driver holds /dev/parport0", "sudo rmmod lp"},
         {"ioctl 3 PPCLAIM", "fstat 3", "read /proc/sys/dev/parport/parport0/base-addr",
          "list /proc/sys/dev/parport/parport0/devices", "close 3"}},
        {"no port behind the device",
         0,
         "PPCLAIM",
         ENODEV,
         {"PPCLAIM: No such device", "parport_pc"},
         {"ioctl 3 PPCLAIM", "close 3"}},
        // Claimed already: the port must be given back, not only closed.
        {"direction refused",
         0,
         "PPDATADIR",
         EIO,
         {"PPDATADIR: Input/output error"},
         {"ioctl 3 PPDATADIR 0", "ioctl 3 PPRELEASE", "close 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKernel kernel;
        if (c.open_errno != 0) {
            kernel.open_errors["/dev/parport0"] = c.open_errno;
        }
        if (c.failing != nullptr) {
            kernel.failures[c.failing] = {c.error_number};
        }
        std::string error;
        EXPECT_EQ(open_on(kernel, error), nullptr);
        for (const auto& m : c.mentions) {
            EXPECT_NE(error.find(m), std::string::npos) << error << " lacks " << m;
        }
        const Calls calls = kernel.take();
        ASSERT_GE(calls.size(), c.last_calls.size());
        EXPECT_EQ(
            Calls(calls.end() - static_cast<std::ptrdiff_t>(c.last_calls.size()), calls.end()),
            c.last_calls);
    }
}

// Without the register itself the driver's copy is all there is: the port
// says why, so that a unidirectional board is not trusted with it.
TEST(PpdevKernel, ControlRegisterUnreachableFallsBackToTheDriversCopyWithAReason) {
    struct Case {
        const char* name;
        bool base_file;
        int port_open_errno;
        bool pread_fails;
        std::vector<std::string> mentions;
    };
    const std::vector<Case> cases = {
        {"no base-addr file",
         false,
         0,
         false,
         {"/proc/sys/dev/parport/parport0/base-addr", "cannot read the port's I/O address"}},
        {"/dev/port refused",
         true,
         EACCES,
         false,
         {"/dev/port: Permission denied", "CAP_SYS_RAWIO", "--port 0x378"}},
        {"/dev/port read fails", true, 0, true, {"/dev/port: reading the control register failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKernel kernel;
        if (!c.base_file) {
            kernel.files.clear();
        }
        if (c.port_open_errno != 0) {
            kernel.open_errors["/dev/port"] = c.port_open_errno;
        }
        if (c.pread_fails) {
            kernel.failures["pread"] = {EIO};
        }
        std::string error;
        auto port = open_on(kernel, error);
        ASSERT_NE(port, nullptr) << error;
        EXPECT_FALSE(port->control_readable());
        for (const auto& m : c.mentions) {
            EXPECT_NE(port->control_unreadable_reason().find(m), std::string::npos)
                << port->control_unreadable_reason() << " lacks " << m;
        }
        kernel.take();
        port->write_control(0x04);
        EXPECT_EQ(port->read_control(), 0x04);
        EXPECT_EQ(kernel.take(), (Calls{"ioctl 3 PPWCONTROL 0x04", "ioctl 3 PPRCONTROL"}));
        EXPECT_EQ(port->error(), "");
        port.reset();
        // /dev/port, if it was opened, was closed again at once.
        EXPECT_EQ(kernel.take(), (Calls{"ioctl 3 PPRELEASE", "close 3"}));
    }
}

TEST(PpdevKernel, ControlBytesBecomeADirectionChangeOnlyWhenItChanges) {
    FakeKernel kernel;
    std::string error;
    auto port = open_on(kernel, error);
    ASSERT_NE(port, nullptr) << error;
    kernel.take();
    port->write_control(0x23); // data lines to input
    port->write_control(0x23);
    port->write_control(0x1B); // interrupt enable cannot be set; lines 0x0B
    EXPECT_EQ(kernel.take(),
              (Calls{"ioctl 3 PPDATADIR 1", "ioctl 3 PPWCONTROL 0x03", "ioctl 3 PPWCONTROL 0x03",
                     "ioctl 3 PPDATADIR 0", "ioctl 3 PPWCONTROL 0x0B"}));
    port->write_control(0x23);
    kernel.status = 0x5F;
    EXPECT_EQ(port->read_status(), 0x5F);
    kernel.data = 0xA5;
    EXPECT_EQ(port->read_data(), 0xA5);
    port->write_data(0x3C);
    EXPECT_EQ(kernel.data, 0x3C);
    kernel.take();
    // Left in input mode, the data lines are driven again before release.
    port.reset();
    EXPECT_EQ(kernel.take(),
              (Calls{"close 4", "ioctl 3 PPDATADIR 0", "ioctl 3 PPRELEASE", "close 3"}));
    EXPECT_FALSE(kernel.reversed);
}

// A writer that shares the descriptor with a process that may have stopped
// anywhere (the guard, a crash handler) cannot trust which way the object
// thinks the data lines point: after forget_cached_state the next control
// byte sets the direction outright, either way, and only the next one.
TEST(PpdevKernel, AfterForgettingItsStateTheNextControlByteSetsTheDirection) {
    for (const std::uint8_t control : {std::uint8_t{0x0B}, std::uint8_t{0x2B}}) {
        SCOPED_TRACE(control);
        FakeKernel kernel;
        std::string error;
        auto port = open_on(kernel, error);
        ASSERT_NE(port, nullptr) << error;
        port->write_control(control);
        kernel.take();
        port->forget_cached_state();
        port->write_control(control);
        port->write_control(control);
        const std::string direction = control & 0x20 ? "1" : "0";
        EXPECT_EQ(kernel.take(), (Calls{"ioctl 3 PPDATADIR " + direction, "ioctl 3 PPWCONTROL 0x0B",
                                        "ioctl 3 PPWCONTROL 0x0B"}));
    }
}

TEST(PpdevKernel, TheFirstFailureMidRunIsKeptUntilCleared) {
    FakeKernel kernel;
    std::string error;
    auto port = open_on(kernel, error);
    ASSERT_NE(port, nullptr) << error;
    kernel.failures["PPWDATA"] = {EIO, 3};
    kernel.failures["PPRSTATUS"] = {ENODEV, 1};
    port->write_data(1);
    port->write_data(2);
    EXPECT_EQ(port->error(), "");
    EXPECT_FALSE(port->failed());
    port->write_data(3);
    EXPECT_EQ(port->error(), "/dev/parport0: PPWDATA: Input/output error");
    EXPECT_TRUE(port->failed());
    // A later failure of another call does not hide the first.
    EXPECT_EQ(port->read_status(), 0);
    EXPECT_EQ(port->error(), "/dev/parport0: PPWDATA: Input/output error");
    port->clear_error();
    EXPECT_EQ(port->read_status(), 0);
    EXPECT_EQ(port->error(), "/dev/parport0: PPRSTATUS: No such device");

    // A direction change the driver refuses is not taken as made.
    kernel.failures["PPDATADIR"] = {EIO, 1};
    port->clear_error();
    port->write_control(0x23);
    EXPECT_NE(port->error().find("PPDATADIR"), std::string::npos);
    EXPECT_FALSE(kernel.reversed);
    kernel.take();
    port.reset();
    EXPECT_EQ(kernel.take(), (Calls{"close 4", "ioctl 3 PPRELEASE", "close 3"}));
}

} // namespace
} // namespace tarvello
