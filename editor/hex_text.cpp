/*
 * Converts between bytes and hex text, and words the refusals for text it cannot read. Reading
 * makes one pass, group by group: it skips separators, steps over a prefix and runs along the
 * digits. A group is converted only after all of it has been checked, and the first fault ends the
 * reading.
 */
#include "editor/hex_text.h"

#include <optional>

namespace tarvello {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

std::optional<int> digit_value(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    return std::nullopt;
}

bool separates(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' ||
           c == u',';
}

// Line and column (both from 1) of `index` in `text`, for a message.
std::string place_of(std::u16string_view text, std::size_t index) {
    // Only a line feed starts a new line, so CR LF counts once. Columns count UTF-16 units, so a
    // surrogate pair takes two.
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < index; ++i) {
        if (text[i] == u'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return line == 1 ? "at column " + std::to_string(column)
                     : "at line " + std::to_string(line) + ", column " + std::to_string(column);
}

HexTextRead refusal(std::string why) {
    // Starting from a fresh result means that bytes read before the fault are not handed out with
    // the error.
    HexTextRead result;
    result.error = std::move(why);
    return result;
}

} // namespace

std::optional<int> hex_digit_value(char16_t character) {
    return digit_value(character);
}

std::string format_hex_text(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            // The separator goes in front of each byte but the first, so breaks fall before bytes
            // 16, 32 and so on, and none trails.
            text += i % 16 == 0 ? '\n' : ' ';
        }
        text += hex_digits[bytes[i] >> 4];
        text += hex_digits[bytes[i] & 0x0F];
    }
    return text;
}

std::string quoted_character(char16_t character) {
    const auto code = static_cast<unsigned>(character);
    // Control characters, the C1 block, the no-break space (which looks
    // like a plain one) and lone surrogate halves show nothing a user can
    // tell apart; name them by code instead.
    if (code < 0x20 || (code >= 0x7F && code <= 0xA0) || (code >= 0xD800 && code < 0xE000)) {
        std::string text = "U+";
        for (int shift = 12; shift >= 0; shift -= 4) {
            text += hex_digits[(code >> shift) & 0xF];
        }
        return text;
    }
    std::string text;
    // Writes UTF-8 by hand. Three bytes are enough for a single UTF-16 unit: U+20AC becomes E2 82
    // AC.
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return "'" + text + "'";
}

HexTextRead read_hex_text(std::u16string_view text, std::size_t max_bytes) {
    HexTextRead result;
    std::size_t i = 0;
    while (i < text.size()) {
        if (separates(text[i])) {
            ++i;
            continue;
        }
        // One group: an optional prefix, then digits up to a separator.
        const std::size_t group_start = i;
        // A "0" is a prefix only with an x after it, so "00" is read as two digits.
        if (text[i] == u'$') {
            ++i;
        } else if (text[i] == u'0' && i + 1 < text.size() &&
                   (text[i + 1] == u'x' || text[i + 1] == u'X')) {
            i += 2;
        }
        const std::size_t digits_start = i;
        // A prefix is taken only at the start of a group: "C3$00" is refused at the '$'.
        while (i < text.size() && !separates(text[i])) {
            if (!digit_value(text[i])) {
                return refusal("Not a hex digit: " + quoted_character(text[i]) + " " +
                               place_of(text, i));
            }
            ++i;
        }
        const std::size_t digit_count = i - digits_start;
        if (digit_count == 0) {
            return refusal("No hex digits after the prefix " + place_of(text, group_start));
        }
        if (digit_count % 2 != 0) {
            return refusal("An odd number of hex digits " + place_of(text, group_start) +
                           ": each byte is two digits");
        }
        // Checked before anything is appended, so the result never exceeds the limit: 3 bytes held
        // and a group "C300" make 5, which a limit of 4 refuses.
        if (result.bytes.size() + digit_count / 2 > max_bytes) {
            return refusal("Too many bytes: at most " + std::to_string(max_bytes));
        }
        // The count is even and each character is a known digit by now, so d + 1 stays inside the
        // group and both values exist.
        for (std::size_t d = digits_start; d < i; d += 2) {
            result.bytes +=
                static_cast<char>(*digit_value(text[d]) * 16 + *digit_value(text[d + 1]));
        }
    }
    // Reached by an empty text or one made of separators alone.
    if (result.bytes.empty()) {
        return refusal("No bytes: give them as hex digits, such as C3 00 E0");
    }
    return result;
}

} // namespace tarvello
