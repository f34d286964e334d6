#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tarvello {

// Addresses and bytes as tarvello-cli prints them: C hex, as a shell user
// types them back ("0x01A3", "0x3C"); the window shows "$01A3" instead.

inline std::string cli_hex_address(std::int64_t address) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%04llX", static_cast<long long>(address));
    return text;
}

inline std::string cli_hex_byte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}

} // namespace tarvello
