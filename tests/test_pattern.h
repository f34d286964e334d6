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

// A chip image in which every third byte stays erased (0xFF, which the fast
// protocol reads instead of pulsing) and the others vary in all bits, so
// both kinds of byte meet every address boundary.
inline std::vector<std::uint8_t> erased_and_varied(std::int32_t size) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
    for (std::int32_t i = 0; i < size; ++i) {
        image[static_cast<std::size_t>(i)] =
            i % 3 == 0 ? 0xFF : static_cast<std::uint8_t>(i * 37 + (i >> 8) * 11);
    }
    return image;
}

} // namespace tarvello::testing
