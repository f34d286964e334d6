// The raw I/O port's interlock against a fake kernel: a lock per I/O base
// that a second raw user finds taken, and the port's ppdev device claimed
// exclusively for the run wherever the kernel lists a port at the base, so
// that a ppdev program or the lp driver cannot drive it at the same time.
#include "ports/raw_io_port.h"
#include "tests/ports/fake_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tarvello {
namespace {

using testing::FakeKernel;
using Calls = std::vector<std::string>;

#if defined(__x86_64__) || defined(__i386__)

const std::string lock = "/run/lock/tarvello-port-0378.lock";

// The calls that touch the port's registers.
Calls register_calls(const Calls& calls) {
    Calls out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out), [](const std::string& c) {
        return c.starts_with("inb ") || c.starts_with("outb ");
    });
    return out;
}

TEST(RawIoInterlock, TakesTheLockAndThePpdevClaimBeforeTheRegistersAndGivesThemBackAfter) {
    FakeKernel kernel; // parport0 at 0x378, not ECP
    std::string error;
    auto port = RawIoPort::open_exclusive(0x378, error, kernel);
    ASSERT_NE(port, nullptr) << error;
    Calls calls = kernel.take();
    std::erase_if(calls, [](const std::string& c) { return c.starts_with("read "); });
    EXPECT_EQ(calls, (Calls{"ioperm 0x378 3 1", "create " + lock + " O_NOFOLLOW 0644",
                            "flock 3 LOCK_EX|LOCK_NB", "ftruncate 3 0", "pwrite 3 @0 4242\n",
                            "open /dev/parport0 O_RDWR|O_CLOEXEC|O_NONBLOCK", "ioctl 4 PPEXCL",
                            "ioctl 4 PPCLAIM"}));
    port->write_data(0x07);
    kernel.take();
    port.reset();
    // The last access first, then the claim, then the lock.
    EXPECT_EQ(kernel.take(),
              (Calls{"ioperm 0x378 3 0", "ioctl 4 PPRELEASE", "close 4", "close 3"}));
}

TEST(RawIoInterlock, ARefusalNamesWhoHoldsThePortAndTouchesNoRegister) {
    struct Case {
        const char* name;
        std::function<void(FakeKernel&)> set_up;
        std::string says; // how the message begins after "I/O ports 0x378-0x37A: "
        Calls last_calls; // how the attempt ended
    };
    const std::vector<Case> cases = {
        {"another raw user, its pid in the lock file",
         [](FakeKernel& k) {
             k.locked_by_other.insert(lock);
             k.files[lock] = "77\n";
             k.files["/proc/77/comm"] = "tarvello-cli\n";
         },
         "in use by tarvello-cli (pid 77), which holds " + lock,
         {"flock 3 LOCK_EX|LOCK_NB", "fstat 3", "close 3", "read /proc/locks", "read " + lock,
          "read /proc/77/comm", "ioperm 0x378 3 0"}},
        // The file names whoever last could write it (a user whose lock is
        // on another user's file cannot): the kernel's list of locks says
        // who holds it now, and a waiter ("->") is not the holder.
        {"the kernel names the holder, the file a program long gone",
         [](FakeKernel& k) {
             k.locked_by_other.insert(lock);
             k.inodes[lock] = 1234;
             k.files[lock] = "77\n";
             k.files["/proc/locks"] = "1: POSIX  ADVISORY  WRITE 55 00:1a:1234 0 EOF\n"
                                      "2: FLOCK  ADVISORY  WRITE 66 00:1a:999 0 EOF\n"
                                      "3: FLOCK  ADVISORY  WRITE 88 00:1a:1234 0 EOF\n"
                                      "3: -> FLOCK  ADVISORY  WRITE 99 00:1a:1234 0 EOF\n";
             k.files["/proc/88/comm"] = "tarvello\n";
         },
         "in use by tarvello (pid 88), which holds " + lock,
         {"read /proc/locks", "read /proc/88/comm", "ioperm 0x378 3 0"}},
        {"another raw user that wrote no pid",
         [](FakeKernel& k) { k.locked_by_other.insert(lock); },
         "in use by another program, which holds " + lock,
         {"close 3", "read /proc/locks", "read " + lock, "ioperm 0x378 3 0"}},
        {"a ppdev program holding /dev/parport0",
         [](FakeKernel& k) {
             k.failures["PPCLAIM"] = {ENXIO};
             k.folders["/proc/sys/dev/parport/parport0/devices"] = {"active", "ppdev0"};
             k.folders["/proc"] = {"77"};
             k.folders["/proc/77/fd"] = {"4"};
             k.nodes["/proc/77/fd/4"] = {};
             k.files["/proc/77/comm"] = "tarvello\n";
         },
         "/dev/parport0: PPCLAIM: No such device or address - the port is in use, held by "
         "tarvello (pid 77) through /dev/parport0",
         {"close 4", "ioperm 0x378 3 0", "close 3"}},
        {"the lp driver on the port, ppdev not loaded",
         [](FakeKernel& k) {
             k.open_errors["/dev/parport0"] = ENOENT;
             k.folders["/proc/sys/dev/parport/parport0/devices"] = {"active", "lp"};
         },
         "the port is in use, held by the lp printer driver (`sudo rmmod lp`)",
         {"list /proc/sys/dev/parport/parport0/devices", "ioperm 0x378 3 0", "close 3"}},
        {"the ppdev device refuses this user",
         [](FakeKernel& k) { k.open_errors["/dev/parport0"] = EACCES; },
         "/dev/parport0: Permission denied (the port is claimed there for the run",
         {"open /dev/parport0 O_RDWR|O_CLOEXEC|O_NONBLOCK", "ioperm 0x378 3 0", "close 3"}},
        {"no lock folder",
         [](FakeKernel& k) { k.open_errors[lock] = ENOENT; },
         "cannot open the port's lock file " + lock + ": No such file or directory",
         {"create " + lock + " O_NOFOLLOW 0644", "ioperm 0x378 3 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKernel kernel;
        c.set_up(kernel);
        std::string error;
        EXPECT_EQ(RawIoPort::open_exclusive(0x378, error, kernel), nullptr);
        EXPECT_EQ(error.rfind("I/O ports 0x378-0x37A: " + c.says, 0), 0u) << error;
        const Calls calls = kernel.take();
        EXPECT_EQ(register_calls(calls), Calls{});
        ASSERT_GE(calls.size(), c.last_calls.size());
        EXPECT_EQ(
            Calls(calls.end() - static_cast<std::ptrdiff_t>(c.last_calls.size()), calls.end()),
            c.last_calls);
    }
}

TEST(RawIoInterlock, WhatIsNotThereToClaimIsNoRefusal) {
    struct Case {
        const char* name;
        std::uint16_t base;
        std::function<void(FakeKernel&)> set_up;
        Calls absent_calls_start; // no call begins so
    };
    const std::vector<Case> cases = {
        // --force-port at an address the kernel lists no port at: only the lock.
        {"no parallel port at the base", 0x3BC, [](FakeKernel&) {}, {"open /dev/parport"}},
        // Without ppdev no program can claim the port; nothing else holds it.
        {"ppdev not loaded, nothing registered",
         0x378,
         [](FakeKernel& k) {
             k.open_errors["/dev/parport0"] = ENOENT;
             k.folders["/proc/sys/dev/parport/parport0/devices"] = {"active"};
         },
         {"ioctl"}},
        // Another user's lock file opens read-only; the lock is as good.
        {"another user's lock file",
         0x378,
         [](FakeKernel& k) { k.read_only.insert(lock); },
         {"pwrite", "ftruncate"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKernel kernel;
        c.set_up(kernel);
        std::string error;
        auto port = RawIoPort::open_exclusive(c.base, error, kernel);
        ASSERT_NE(port, nullptr) << error;
        const Calls calls = kernel.take();
        EXPECT_NE(std::find_if(calls.begin(), calls.end(),
                               [](const std::string& s) { return s.starts_with("flock "); }),
                  calls.end());
        for (const auto& start : c.absent_calls_start) {
            for (const auto& call : calls) {
                EXPECT_FALSE(call.starts_with(start)) << call;
            }
        }
    }
}

// Without the permission the user hears what is needed, before any lock.
TEST(RawIoInterlock, NoLockIsTakenWithoutThePermission) {
    FakeKernel kernel;
    kernel.failures["ioperm"] = {EPERM};
    std::string error;
    EXPECT_EQ(RawIoPort::open_exclusive(0x378, error, kernel), nullptr);
    EXPECT_NE(error.find("CAP_SYS_RAWIO"), std::string::npos) << error;
    EXPECT_EQ(kernel.take(), Calls{"ioperm 0x378 3 1"});
}

#endif

} // namespace
} // namespace tarvello
