// The progress line: what it says, and that it says nothing when off.
#include "cli/terminal_progress.h"

#include "operations/stop_signals.h"
#include "tests/child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarvello {
namespace {

using namespace std::chrono_literals;

TEST(TerminalProgress, LineShowsPercentAddressRateAndTimeLeft) {
    EXPECT_EQ(TerminalProgress::line("read", 0x4000, 0x4000, 0x8000, 2s),
              "read  50%  0x4000  8192 B/s  0:02 left");
    EXPECT_EQ(TerminalProgress::line("write", 0x0100, 256, 65536, 64s),
              "write   0%  0x0100  4 B/s  272:00 left");
    // Nothing done yet: no rate to judge by.
    EXPECT_EQ(TerminalProgress::line("verify", 0x1F00, 0, 256, 0s), "verify   0%  0x1F00");
    // Nothing done after a long while (the board slow to answer): still no
    // rate, rather than a time left divided by zero.
    EXPECT_EQ(TerminalProgress::line("read", 0x0000, 0, 256, 10s), "read   0%  0x0000");
    // A one-byte command is at 0% before its byte and at 100% after it.
    EXPECT_EQ(TerminalProgress::line("write", 0x0010, 0, 1, 0s), "write   0%  0x0010");
    EXPECT_EQ(TerminalProgress::line("write", 0x0011, 1, 1, 1s),
              "write 100%  0x0011  1 B/s  0:00 left");
}

// Ctrl+C (or SIGTERM, SIGHUP) stops the loop under way: the line's loop
// asks it between bytes. In a child, as the handlers are the process's.
TEST(TerminalProgress, ASignalCancelsTheLoopUnderWay) {
    const testing::ChildOutcome outcome = testing::run_child(
        [] {
            std::string error;
            if (!install_stop_signals(error)) {
                return error;
            }
            TerminalProgress progress(stderr, false);
            const bool before = progress.cancelled();
            ::raise(SIGINT);
            return std::string(before ? "cancelled" : "running") + ", then " +
                   (progress.cancelled() ? "cancelled" : "running");
        },
        false);
    ASSERT_TRUE(outcome.exited_cleanly()) << outcome.how_it_ended();
    EXPECT_EQ(outcome.text, "running, then cancelled");
}

TEST(TerminalProgress, WritesNothingWhenOffAndClearsItsLineWhenOn) {
    for (const bool enabled : {false, true}) {
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        ASSERT_NE(out, nullptr);
        {
            TerminalProgress progress(out, enabled);
            progress.begin("read", 0, 1000);
            progress.report(100);
            progress.end();
        }
        std::fclose(out);
        const std::string written(text, size);
        std::free(text);
        if (enabled) {
            EXPECT_EQ(written.rfind('\r'), written.size() - 4) << written;
            EXPECT_TRUE(written.ends_with("\r\033[K")) << written;
            EXPECT_NE(written.find("read   0%  0x0000"), std::string::npos) << written;
        } else {
            EXPECT_EQ(written, "");
        }
    }
}

} // namespace
} // namespace tarvello
