#pragma once

#include "ports/port.h"

#include <cstdint>

namespace tarvello::bench {

// A port that costs next to nothing: it counts the accesses and answers like
// an erased chip on a board that ends every pulse at once. Data lines read
// 0xFF, the control lines all high (nibble 0xF in unidirectional mode), the
// acknowledge line high. A write of 0xFF bytes therefore verifies at the
// first try and a compare with 0xFF runs to the end.
class CountingPort final : public Port {
public:
    std::uint64_t accesses = 0;
    void write_data(std::uint8_t) override { ++accesses; }
    void write_control(std::uint8_t) override { ++accesses; }
    std::uint8_t read_data() override {
        ++accesses;
        return 0xFF;
    }
    std::uint8_t read_status() override {
        ++accesses;
        return 0x40;
    }
    std::uint8_t read_control() override {
        ++accesses;
        return 0x04;
    }
};

} // namespace tarvello::bench
