// What the ppdev backend tells a user whose device the kernel refused: the
// kernel answers ENXIO both for a device number with no port behind it and
// for a port another driver holds, a serial line answers the ppdev calls
// with an error of its own, and a permission error depends on the node's
// owner and mode. Each case is a fake kernel in the state the real one was
// seen in (the guest tests in tests/kernel show the real one).
#include "ports/ppdev_port.h"
#include "tests/ports/fake_kernel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarvello {
namespace {

using testing::FakeKernel;

const std::string parport0 = "/proc/sys/dev/parport/parport0";

TEST(PpdevRefusal, SaysWhatIsBehindTheDeviceAndWhoHoldsThePort) {
    struct Case {
        const char* name;
        std::string device;
        std::function<void(FakeKernel&)> set_up;
        std::vector<std::string> mentions;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"a serial line, whose driver answers PPEXCL with EIO",
         "/dev/ttyS3",
         [](FakeKernel& k) {
             k.device_major = 4;
             k.device_minor = 67;
             k.failures["PPEXCL"] = {EIO};
         },
         {"/dev/ttyS3: PPEXCL: Input/output error - this is not a parallel port device"},
         {"in use"}},
        {"a node whose number has no port (parport_pc not loaded)",
         "/tmp/pp1",
         [](FakeKernel& k) {
             k.device_minor = 1;
             k.failures["PPCLAIM"] = {ENXIO};
         },
         {"/tmp/pp1: PPCLAIM: No such device or address - no parallel port is behind /tmp/pp1 "
          "(is parport_pc loaded?)"},
         {"in use", "rmmod"}},
        {"the lp driver registered on the port",
         "/dev/parport0",
         [](FakeKernel& k) {
             k.failures["PPCLAIM"] = {ENXIO};
             k.folders[parport0 + "/devices"] = {"active", "lp"};
         },
         {"the port is in use, held by the lp printer driver (`sudo rmmod lp`)"},
         {"another program"}},
        // /proc names the process that has the device open (root sees every
        // process's files); this program's own descriptor is no holder.
        {"another program with a claim, seen in /proc",
         "/dev/parport0",
         [](FakeKernel& k) {
             k.failures["PPCLAIM"] = {ENXIO};
             k.folders[parport0 + "/devices"] = {"ppdev0", "active"};
             k.folders["/proc"] = {"1", "77", "4242", "self"};
             k.folders["/proc/1/fd"] = {"0"};
             k.folders["/proc/77/fd"] = {"0", "5"};
             k.folders["/proc/4242/fd"] = {"3"};
             k.nodes["/proc/1/fd/0"] = {S_IFCHR | 0620, 0, 5, 4, 1};
             k.nodes["/proc/77/fd/5"] = {};
             k.nodes["/proc/4242/fd/3"] = {};
             k.files["/proc/77/comm"] = "tarvello\n";
         },
         {"the port is in use, held by tarvello (pid 77) through /dev/parport0"},
         {"4242", "pid 1)"}},
        {"another program with a claim, /proc not telling",
         "/dev/parport0",
         [](FakeKernel& k) {
             k.failures["PPCLAIM"] = {ENXIO};
             k.folders[parport0 + "/devices"] = {"active", "ppdev0"};
         },
         {"held by another program through /dev/parport0"},
         {"lp"}},
        {"two holders",
         "/dev/parport0",
         [](FakeKernel& k) {
             k.failures["PPCLAIM"] = {ENXIO};
             k.folders[parport0 + "/devices"] = {"ppdev0", "lp", "active"};
         },
         {"held by the lp printer driver (`sudo rmmod lp`) and by another program through "
          "/dev/parport0"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKernel kernel;
        c.set_up(kernel);
        std::string error;
        EXPECT_EQ(PpdevPort::open(c.device, error, kernel), nullptr);
        for (const auto& m : c.mentions) {
            EXPECT_NE(error.find(m), std::string::npos) << error << "\n lacks " << m;
        }
        for (const auto& a : c.absent) {
            EXPECT_EQ(error.find(a), std::string::npos) << error << "\n has " << a;
        }
        EXPECT_EQ(kernel.calls.back(), "close 3") << "the device was left open";
    }
}

// Joining the node's group helps only when the group may use the node; a
// user already in it must hear what does refuse.
TEST(PpdevRefusal, APermissionErrorNamesTheNodesOwnerAndMode) {
    struct Case {
        const char* name;
        FakeKernel::Node node;
        bool in_lp;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"root:lp 0660, user not in lp",
         {S_IFCHR | 0660, 0, 7, 99, 0},
         false,
         " - add your user to the lp group (/dev/parport0 is root:lp with mode 0660), then log "
         "in again"},
        {"root:root 0600, user in lp",
         {S_IFCHR | 0600, 0, 0, 99, 0},
         true,
         " - /dev/parport0 is root:root with mode 0600, so no group gives access to it; a udev "
         "rule can make it root:lp with mode 0660"},
        {"root:lp 0660, user in lp: something else refuses",
         {S_IFCHR | 0660, 0, 7, 99, 0},
         true,
         "this program is in group lp, so something else refuses it"},
        {"a group with no name",
         {S_IFCHR | 0660, 0, 321, 99, 0},
         false,
         " - add your user to the 321 group (/dev/parport0 is root:321 with mode 0660)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKernel kernel;
        kernel.open_errors["/dev/parport0"] = EACCES;
        kernel.nodes["/dev/parport0"] = c.node;
        if (c.in_lp) {
            kernel.groups.insert(7);
        }
        std::string error;
        EXPECT_EQ(PpdevPort::open("/dev/parport0", error, kernel), nullptr);
        EXPECT_EQ(error.rfind("/dev/parport0: Permission denied - ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error << "\n lacks " << c.says;
    }
}

} // namespace
} // namespace tarvello
