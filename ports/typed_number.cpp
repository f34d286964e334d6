/*
 * Strips at most one hex prefix, then lets std::from_chars convert the rest in the chosen base.
 */
#include "ports/typed_number.h"

#include <charconv>

namespace tarvello {

std::optional<std::uint64_t> parse_typed_number(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    } else if (text.starts_with('$')) {
        text.remove_prefix(1);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Conversion stops at the first stray character, so "12k" ends before the k and is refused.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace tarvello
