#pragma once

#include "operations/chip_operations.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tarvello {

// The live progress line on a terminal: one line, redrawn in place, with
// the percent done, the address reached, bytes per second and the time
// left. Off (it prints nothing) when standard error is no terminal or the
// user asked for quiet, so a log or a pipe never fills with carriage
// returns.
class TerminalProgress final : public ProgressSink {
public:
    using Clock = std::chrono::steady_clock;

    TerminalProgress(std::FILE* out, bool enabled);
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // Starts a phase ("read", "write", "verify") over chip addresses
    // first .. first+count-1.
    void begin(const std::string& label, std::int32_t first, std::int32_t count);
    // Clears the line, so the result is printed on a clean one.
    void end();
    // Pass `pass` of `passes` over the phase's range starts: the line shows
    // "read 2/2" and its percent and time left cover all passes.
    void begin_pass(int pass, int passes);

    void report(std::int32_t address) override;
    // True once SIGINT, SIGTERM or SIGHUP came: the loop stops before the
    // next byte.
    bool cancelled() override;

    // The line for `done` of `count` bytes at `address` after `elapsed`.
    static std::string line(const std::string& label, std::int32_t address, std::int64_t done,
                            std::int64_t count, Clock::duration elapsed);

private:
    std::FILE* out_;
    bool enabled_;
    bool shown_ = false;
    std::string label_;
    std::int32_t first_ = 0;
    std::int32_t count_ = 0;
    std::string pass_label_;
    int passes_done_ = 0;
    int passes_ = 1;
    Clock::time_point started_;
    Clock::time_point drawn_;
};

} // namespace tarvello
