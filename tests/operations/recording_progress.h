/*
 * Keeps reported addresses in the order they arrive, repeats included, and builds evenly spaced
 * lists of the same type.
 */
#pragma once

#include "operations/chip_operations.h"

#include <cstdint>
#include <vector>

namespace tarvello::testing {

class RecordingProgress final : public ProgressSink {
public:
    std::vector<std::int32_t> addresses;
    void report(std::int32_t address) override { addresses.push_back(address); }
};

inline std::vector<std::int32_t> every(std::int32_t step, std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> v;
    // A positive step is needed to end; last is included only when landed on: 100, 0, 250 gives 0,
    // 100, 200.
    for (std::int32_t a = first; a <= last; a += step) {
        v.push_back(a);
    }
    return v;
}

} // namespace tarvello::testing
