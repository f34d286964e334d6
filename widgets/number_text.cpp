/*
 * Measures, filters and converts the text of number fields. A prefix counts only at the very
 * front; its length tells digits_only and text_to_number whether to take hex or decimal digits.
 * Filtering drops a stray character, while converting rejects the whole text for it.
 */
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
    // Clamped before the cast: 40000 characters give 32767, not a negative length.
    return static_cast<std::int16_t>(std::min(length, limit));
}

bool has_hex_prefix(std::string_view text) {
    return text.starts_with('$') || text.starts_with("0x") || text.starts_with("0X");
}

namespace {

std::size_t prefix_length(std::string_view text) {
    return text.starts_with('$') ? 1 : has_hex_prefix(text) ? 2 : 0;
}

int hex_value(char c) {
    if (is_digit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::string at_most_five_digits(std::string_view text) {
    // Counts characters without checking them, so the text should come filtered; substr stops at
    // the end of a shorter one.
    return std::string(text.substr(0, prefix_length(text) + 5));
}

std::string digits_only(std::string_view text) {
    text = up_to_nul(text);
    const std::size_t prefix = prefix_length(text);
    std::string kept(text.substr(0, prefix));
    for (const char c : text.substr(prefix)) {
        // Decimal output can hold neither "$" nor "x", so a second pass finds no new prefix:
        // "-0x1" gives "01".
        if (prefix > 0 ? hex_value(c) >= 0 : is_digit(c)) {
            kept.push_back(c);
        }
    }
    return kept;
}

std::int32_t text_to_number(std::string_view text) {
    constexpr std::size_t max_digits = 5;
    text = up_to_nul(text);
    const std::size_t prefix = prefix_length(text);
    const auto digits = text.substr(prefix);
    // Leading zeros count too, so "000012" gives -1. Five digits reach at most 0xFFFFF, which fits
    // the result.
    if (digits.empty() || digits.size() > max_digits) {
        return -1;
    }
    // Each digit carries the fixed weight of its place: the leftmost of n
    // digits counts base^(n-1).
    const int base = prefix > 0 ? 16 : 10;
    std::int32_t value = 0;
    for (const char c : digits) {
        const int digit = prefix > 0 ? hex_value(c) : (is_digit(c) ? c - '0' : -1);
        if (digit < 0) {
            return -1;
        }
        // "$1F" goes from 0 to 1, then 1 * 16 + 15 = 31.
        value = value * base + digit;
    }
    return value;
}

} // namespace tarvello
