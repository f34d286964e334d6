// open_backend and add_trace when something around the port fails: a trace
// that cannot be opened, a trace or a chip image that cannot be written at
// the end, and what a ppdev port says about itself.
#include "image/formats/data_file.h"
#include "operations/port_setup.h"
#include "protocol/programmer.h"
#include "tests/child_process.h"
#include "tests/ports/fake_kernel.h"
#include "tests/session/simulated_backend.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvello {
namespace {

using backend_test::simulated;
using backend_test::TempDir;

// The port went with the trace that could not be opened: nothing runs on
// the board, and the chip image this start made is gone again.
TEST(AddTrace, ATraceThatCannotBeOpenedLeavesNoPortAndNothingToFinish) {
    TempDir dir;
    BackendOptions o = simulated(ChipType::eprom_2764);
    o.sim_image = (dir.path / "chip.bin").string();
    OpenedPort opened = open_backend(o);
    ASSERT_NE(opened.port, nullptr) << opened.error;
    const std::string trace = (dir.path / "gone" / "trace.txt").string();
    add_trace(opened, trace);
    EXPECT_EQ(opened.port, nullptr);
    EXPECT_FALSE(opened.finish);
    EXPECT_FALSE(opened.after_operation);
    EXPECT_EQ(opened.simulated_board, nullptr);
    EXPECT_NE(opened.error.find(trace), std::string::npos) << opened.error;
    EXPECT_FALSE(std::filesystem::exists(o.sim_image));
}

// At the end of a run the rest of the trace is written out; a file size
// limit in a child makes that fail, and finish says so. The chip image has
// its full size from the start, so the limit cannot cut it short: it is
// whole, with the detection's traffic in it none the worse.
TEST(OpenBackend, FinishSaysWhatCouldNotBeWrittenAndTheChipImageIsWhole) {
    struct Case {
        const char* name;
        bool image;
        std::string says;     // in finish()'s text
        std::string not_says; // never in it
    };
    const std::vector<Case> cases = {
        {"trace alone", false, "Trace stopped: File too large", "no such"},
        {"trace and image", true, "Trace stopped: File too large", "chip.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::chmod(dir.path.c_str(), 0777);
        const testing::ChildOutcome outcome = testing::run_child(
            [&] {
                ignore_file_size_signal();
                BackendOptions o = simulated(ChipType::eprom_2764);
                o.trace_file = (dir.path / "trace.txt").string();
                if (c.image) {
                    o.sim_image = (dir.path / "chip.bin").string();
                }
                OpenedPort opened = open_backend(o);
                if (!opened.port) {
                    return "not opened: " + opened.error;
                }
                const rlimit small{16, 16};
                ::setrlimit(RLIMIT_FSIZE, &small);
                Programmer p(*opened.port);
                p.detect_hardware();
                return opened.finish ? opened.finish() : std::string("no finish");
            },
            false);
        ASSERT_TRUE(outcome.exited_cleanly()) << outcome.how_it_ended();
        EXPECT_NE(outcome.text.find(c.says), std::string::npos) << outcome.text;
        EXPECT_EQ(outcome.text.find(c.not_says), std::string::npos) << outcome.text;
        if (c.image) {
            EXPECT_EQ(std::filesystem::file_size(dir.path / "chip.bin"), 8192u);
        }
    }
}

// A ppdev port is described with its I/O address when the kernel gives it,
// and one whose control lines cannot be read is called so, so that a
// unidirectional board is not trusted with it.
TEST(OpenBackend, APpdevPortSaysWhereItIsAndWhetherItsControlLinesCanBeRead) {
    struct Case {
        const char* name;
        bool base_file;
        std::string description;
        bool control_readable;
    };
    const std::vector<Case> cases = {
        {"base address known", true, "Parallel port /dev/parport0 at 0x378", true},
        {"base address unknown", false, "Parallel port /dev/parport0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeKernel kernel;
        if (!c.base_file) {
            kernel.files.clear();
        }
        BackendOptions o;
        o.system_calls = &kernel;
        OpenedPort opened = open_backend(o);
        ASSERT_NE(opened.port, nullptr) << opened.error;
        EXPECT_EQ(opened.description, c.description);
        EXPECT_EQ(opened.control_readable, c.control_readable);
        EXPECT_EQ(opened.control_unreadable_reason.empty(), c.control_readable)
            << opened.control_unreadable_reason;
    }
}

} // namespace
} // namespace tarvello
