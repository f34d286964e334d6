#pragma once

#include "programmer/port.h"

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
    // `error`; `inner` is then dropped.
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
    // The inner port's failure first, else a failure to write the trace.
    std::string error() const override;
    void clear_error() override;

    // Writes out what is collected so far. False (and error() set) when the
    // file could not take it.
    bool flush();

private:
    TracePort(std::string path, int fd, std::unique_ptr<Port> inner);
    void log(char operation, char reg, std::uint8_t value);

    std::string path_;
    int fd_ = -1;
    std::unique_ptr<Port> inner_;
    std::string buffer_;
    std::string error_;
};

} // namespace tarvello
