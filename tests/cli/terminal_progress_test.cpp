// The progress line: what it says, and that it says nothing when off.
#include "cli/terminal_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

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
