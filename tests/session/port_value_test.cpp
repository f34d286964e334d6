// --port values read strictly, and raw port I/O only where the kernel lists
// a parallel port.
#include "ports/port_value.h"

#include "operations/port_setup.h"
#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace tarvello {
namespace {

struct ValueCase {
    const char* text;
    int base;           // -1: a device path; 0: refused
    const char* reason; // part of the refusal
};

TEST(PortValue, StrictHexOrAnAbsoluteDevicePath) {
    const ValueCase cases[] = {
        {"0x378", 0x378, ""},
        {"0X3BC", 0x3BC, ""},
        {"0x1", 0x1, ""},
        {"0xFFFD", 0xFFFD, ""},
        {"/dev/parport0", -1, ""},
        {"0x 378", 0, "not an I/O address"},
        {"0x+378", 0, "not an I/O address"},
        {"0x0x378", 0, "not an I/O address"},
        {"0x", 0, "not an I/O address"},
        {"0x0", 0, "not an I/O address"},
        {"0xFFFE", 0, "not an I/O address"},
        {"0x10000", 0, "not an I/O address"},
        {"0x00378", 0, "not an I/O address"},
        {"888", 0, "decimal number"},
        {"parport0", 0, "device path starting with /"},
        {" /dev/parport0", 0, "device path starting with /"},
        {"", 0, "needs a device path or a hex address"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        PortValue value;
        std::string error;
        const bool ok = parse_port_value(c.text, value, error);
        EXPECT_EQ(ok, c.base != 0) << error;
        if (c.base > 0) {
            ASSERT_TRUE(std::holds_alternative<PortBase>(value));
            EXPECT_EQ(std::get<PortBase>(value).base, c.base);
        } else if (c.base < 0) {
            ASSERT_TRUE(std::holds_alternative<PortDevice>(value));
            EXPECT_EQ(std::get<PortDevice>(value).path, c.text);
        } else {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

// As root sees it: the first port at 0x378, a second card at 0xD000.
const char* const ioports = "0000-0cf7 : PCI Bus 0000:00\n"
                            "  0000-001f : dma1\n"
                            "  0060-0060 : keyboard\n"
                            "  0378-037a : parport0\n"
                            "  03f8-03ff : serial\n"
                            "d000-d007 : 0000:03:00.0\n"
                            "  d000-d002 : parport1\n";

TEST(PortValue, RawIoOnlyAtABaseTheKernelListsAsAParallelPort) {
    EXPECT_EQ(check_parallel_port_base(0x378, ioports), "");
    EXPECT_EQ(check_parallel_port_base(0xD000, ioports), "");
    for (const std::uint16_t base : {0x060, 0x379, 0x3F8, 0x278}) {
        const std::string refusal = check_parallel_port_base(base, ioports);
        EXPECT_NE(refusal.find("lists no parallel port"), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("--force-port"), std::string::npos) << refusal;
    }
    // A user who is not root sees every range as 0000-0000.
    const std::string hidden = check_parallel_port_base(0x378, "0000-0000 : parport0\n");
    EXPECT_NE(hidden.find("root"), std::string::npos) << hidden;
}

// open_backend refuses an unlisted base before any port access is tried.
// (--force-port is not tried here: as root it would really reach the serial
// port's registers.)
TEST(PortValue, OpenBackendAsksTheKernelsListFirst) {
    const testing::TempFolder folder{"tarvello-ioports"};
    ASSERT_FALSE(folder.path().empty()) << "mkdtemp failed";
    const std::string list = folder.file("ioports");
    std::ofstream(list) << ioports;

    BackendOptions o;
    o.kind = BackendOptions::Kind::raw_io;
    o.base = 0x3F8;
    o.ioports_file = list;
    const OpenedPort refused = open_backend(o);
    EXPECT_EQ(refused.port, nullptr);
    EXPECT_NE(refused.error.find("lists no parallel port"), std::string::npos) << refused.error;
}

} // namespace
} // namespace tarvello
