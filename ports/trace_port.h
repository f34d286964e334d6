#pragma once

#include "ports/port.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tarvello {

// Passes every access through to another port and logs it as one text line:
// operation (W or R), register (D, S or C) and the byte in two upper-case hex
// digits, e.g. "W C 0B" or "R S 40". Lines are collected in memory and written
// out in large blocks, so tracing a whole chip stays cheap. Without a trace
// file no TracePort is built at all.
class TracePort : public Port {
public:
    // Creates (or empties) the trace file. On failure returns null and sets
    // `error`; `inner` is then dropped. Opened without blocking, so a FIFO
    // with no reader is refused instead of hanging the start.
    static std::unique_ptr<TracePort> open(const std::string& path, std::unique_ptr<Port> inner,
                                           std::string& error);

    ~TracePort() override;
    TracePort(const TracePort&) = delete;
    TracePort& operator=(const TracePort&) = delete;

    void write_data(std::uint8_t value) override;
    void write_control(std::uint8_t value) override;
    std::uint8_t read_data() override;
    std::uint8_t read_status() override;
    std::uint8_t read_control() override;
    // The inner port's failure. A trace that cannot be written is not a
    // port failure: the board was driven all the same.
    std::string error() const override;
    bool failed() const override { return inner_->failed(); }
    void clear_error() override;
    void forget_cached_state() override { inner_->forget_cached_state(); }

    // Writes out what is collected so far. False when the file could not
    // take it: tracing then stops for good (the accesses still go through)
    // and take_failure() has the reason.
    bool flush();
    // The reason tracing stopped, once: the first call after the failure
    // returns it, every later one an empty text, so it is reported once.
    std::string take_failure();
    bool stopped() const { return stopped_; }
    // The reason tracing stopped, however often asked; empty while it runs.
    const std::string& failure() const { return failure_; }
    // The trace file, for a writer that appends to it without this object
    // (a crash handler, the guard process): its offset is shared with
    // every process that holds it, so what they write lands after what was
    // flushed. -1 once tracing stopped.
    int fd() const { return stopped_ ? -1 : fd_; }
    // The port the accesses go to.
    Port& inner() { return *inner_; }

private:
    TracePort(std::string path, int fd, std::unique_ptr<Port> inner);
    void log(char operation, char reg, std::uint8_t value);

    std::string path_;
    int fd_ = -1;
    std::unique_ptr<Port> inner_;
    std::string buffer_;
    std::string failure_;
    std::size_t on_disk_ = 0;
    bool failure_taken_ = false;
    bool stopped_ = false;
};

} // namespace tarvello
