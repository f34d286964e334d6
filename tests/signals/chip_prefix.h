#pragma once

// What a simulated chip file must hold after a write from address 0 that
// ended early, whatever ended it: the chip lives in its file as it is
// programmed, so the file is what the chip was at that moment.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvello::testing {

// The image up to some address, at that address at most a byte on its way
// (only bits the image has at 0 cleared), erased cells after it, to the end
// of the chip. Returns the number of bytes fully programmed.
inline std::size_t check_prefix(const std::string& chip, const std::vector<std::uint8_t>& image) {
    EXPECT_GE(chip.size(), image.size());
    if (chip.size() < image.size()) {
        return 0;
    }
    std::size_t k = 0;
    while (k < image.size() && static_cast<std::uint8_t>(chip[k]) == image[k]) {
        ++k;
    }
    std::size_t erased_from = k;
    if (k < image.size()) {
        const auto partial = static_cast<std::uint8_t>(chip[k]);
        EXPECT_EQ(partial & image[k], image[k]) << "at " << k;
        erased_from = k + 1;
    }
    for (std::size_t a = erased_from; a < chip.size(); ++a) {
        EXPECT_EQ(static_cast<std::uint8_t>(chip[a]), 0xFF) << "at " << a;
        if (static_cast<std::uint8_t>(chip[a]) != 0xFF) {
            break;
        }
    }
    return k;
}

} // namespace tarvello::testing
