/*
 * Keeps one terminal line up to date while a chip loop reports addresses. begin sets the range and
 * the clock and resets the passes, so it must come before begin_pass; report redraws when enough
 * time has passed, and end or the destructor wipes the line. drawn_ limits the redraws, and shown_
 * remembers whether there is anything to wipe.
 */
#include "cli/terminal_progress.h"

#include "operations/stop_signals.h"

#include <algorithm>

namespace tarvello {

namespace {

// Redrawing more often than this only costs time on a slow terminal.
constexpr auto redraw_interval = std::chrono::milliseconds(100);

// Minutes are not split into hours: 3725 seconds gives "62:05".
std::string minutes_seconds(std::int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

} // namespace

TerminalProgress::TerminalProgress(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}

TerminalProgress::~TerminalProgress() {
    end();
}

void TerminalProgress::begin(const std::string& label, std::int32_t first, std::int32_t count) {
    label_ = label;
    pass_label_ = label;
    first_ = first;
    count_ = count;
    passes_done_ = 0;
    passes_ = 1;
    started_ = Clock::now();
    // Set one interval back so that the report below draws at once.
    drawn_ = started_ - redraw_interval;
    report(first);
}

void TerminalProgress::begin_pass(int pass, int passes) {
    passes_ = std::max(passes, 1);
    // Counts the passes finished before this one, kept in range so the percent cannot pass 100.
    passes_done_ = std::clamp(pass - 1, 0, passes_ - 1);
    pass_label_ =
        passes_ > 1 ? label_ + " " + std::to_string(pass) + "/" + std::to_string(passes_) : label_;
    // The new pass's first address is shown at once, not a redraw later.
    drawn_ = Clock::now() - redraw_interval;
}

void TerminalProgress::end() {
    if (shown_) {
        // Carriage return, then erase to the end of the line.
        std::fputs("\r\033[K", out_);
        std::fflush(out_);
        shown_ = false;
    }
}

std::string TerminalProgress::line(const std::string& label, std::int32_t address,
                                   std::int64_t done, std::int64_t count, Clock::duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // An empty range counts as finished, which also avoids dividing by zero.
    const int percent = count > 0 ? static_cast<int>(done * 100 / count) : 100;
    char text[160];
    // Without progress or measurable time there is no usable rate. 2048 of 8192 bytes in 4 seconds
    // is 512 B/s, so 6144 bytes leave "0:12".
    if (done > 0 && seconds > 0.05) {
        const double rate = static_cast<double>(done) / seconds;
        const auto left = static_cast<std::int64_t>(static_cast<double>(count - done) / rate + 0.5);
        std::snprintf(text, sizeof text, "%s %3d%%  0x%04X  %.0f B/s  %s left", label.c_str(),
                      percent, static_cast<unsigned>(address), rate, minutes_seconds(left).c_str());
    } else {
        std::snprintf(text, sizeof text, "%s %3d%%  0x%04X", label.c_str(), percent,
                      static_cast<unsigned>(address));
    }
    return text;
}

void TerminalProgress::report(std::int32_t address) {
    if (!enabled_) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now - drawn_ < redraw_interval) {
        return;
    }
    drawn_ = now;
    // Halfway through pass 2 of 2 over 8192 bytes, done is 8192 + 4096 of 16384, so 75%.
    const std::int64_t done =
        std::int64_t{passes_done_} * count_ + std::clamp(address - first_, 0, std::max(count_, 0));
    const std::string text =
        line(pass_label_, address, done, std::int64_t{passes_} * count_, now - started_);
    // Erasing after the text removes the tail of a longer earlier line.
    std::fprintf(out_, "\r%s\033[K", text.c_str());
    std::fflush(out_);
    shown_ = true;
}

bool TerminalProgress::cancelled() {
    return stop_signals_flag().load(std::memory_order_relaxed);
}

} // namespace tarvello
