#include "widgets/number_text.h"

#include <algorithm>
#include <limits>

namespace tarvello {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The text up to its first NUL.
std::string_view up_to_nul(std::string_view text) {
    const auto nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

} // namespace

std::int16_t text_length(std::string_view text) {
    const auto length = up_to_nul(text).size();
    const auto limit = static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max());
    return static_cast<std::int16_t>(std::min(length, limit));
}

std::string digits_only(std::string_view text) {
    std::string digits;
    for (const char c : up_to_nul(text)) {
        if (is_digit(c)) {
            digits.push_back(c);
        }
    }
    return digits;
}

std::int32_t text_to_number(std::string_view text) {
    constexpr std::size_t max_digits = 5;
    const auto digits = up_to_nul(text);
    if (digits.empty() || digits.size() > max_digits) {
        return -1;
    }
    // Each digit carries the fixed weight of its place: the leftmost of n
    // digits counts 10^(n-1).
    std::int32_t value = 0;
    for (const char c : digits) {
        if (!is_digit(c)) {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace tarvello
