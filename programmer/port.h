#pragma once

#include <cstdint>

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
};

} // namespace tarvello
