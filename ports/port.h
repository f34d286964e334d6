#pragma once

#include <cstdint>
#include <string>

namespace tarvello {

// The three registers of a PC parallel port, as the board protocol sees
// them: data at base, status at base+1, control at base+2. Every byte is
// the raw register value (the port's own inversion of control bits 0, 1
// and 3 and of status bit 7 is not undone here).
class Port {
public:
    virtual ~Port() = default;

    virtual void write_data(std::uint8_t value) = 0;
    virtual void write_control(std::uint8_t value) = 0;
    virtual std::uint8_t read_data() = 0;
    virtual std::uint8_t read_status() = 0;
    virtual std::uint8_t read_control() = 0;

    // The register operations cannot report failure one by one (the board
    // protocol has no error path), so a backend whose system calls can fail
    // keeps the first failure here, with its reason, for the caller to check
    // after an operation. Empty while all went well.
    virtual std::string error() const { return {}; }
    // Whether error() holds a failure. The protocol asks this after every
    // byte and at every address, so a backend that keeps its reason in a
    // member answers it without building the text.
    virtual bool failed() const { return !error().empty(); }
    // Forgets the kept failure, so the next operation tries the port anew.
    virtual void clear_error() {}
    // Forgets what this object remembers of the port's own state (ppdev:
    // which way the data lines point), so that the next writes set it in
    // full. For a writer that shares the port's device with a process that
    // may have stopped anywhere: a crash handler, the guard of a killed
    // program. Allocates nothing.
    virtual void forget_cached_state() {}
};

} // namespace tarvello
