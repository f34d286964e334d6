#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvello::testing {

// `n` bytes of a fixed pseudo-random sequence: neighbouring bytes, chunks
// and pages differ, so a byte written twice or to the wrong place cannot
// pass for the right image; the same seed gives the same bytes.
inline std::vector<std::uint8_t> pattern(std::size_t n, std::uint32_t seed = 12345) {
    std::vector<std::uint8_t> bytes(n);
    std::uint32_t x = seed;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

} // namespace tarvello::testing
