#pragma once

#include "programmer/port.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tarvello {

// A parallel port reached by direct port instructions (inb/outb) at its I/O
// base address, for example 0x378 or a PCIe card's address. Needs ioperm(),
// which needs root or CAP_SYS_RAWIO, and an x86 processor. Every register
// behaves as on the bare hardware: bit 5 of the control register turns the
// data lines to input (on ECP ports only when the port is in PS/2 or
// bidirectional mode) and reading the control register gives the lines.
class RawIoPort : public Port {
public:
    // On failure returns null and sets `error` to a reason the user can act on.
    static std::unique_ptr<RawIoPort> open(std::uint16_t base, std::string& error);

    ~RawIoPort() override;
    RawIoPort(const RawIoPort&) = delete;
    RawIoPort& operator=(const RawIoPort&) = delete;

    void write_data(std::uint8_t value) override;
    void write_control(std::uint8_t value) override;
    std::uint8_t read_data() override;
    std::uint8_t read_status() override;
    std::uint8_t read_control() override;

    std::uint16_t base() const { return base_; }

private:
    explicit RawIoPort(std::uint16_t base) : base_(base) {}

    std::uint16_t base_;
};

} // namespace tarvello
