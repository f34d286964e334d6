#include "editor/byte_pattern.h"

#include "editor/hex_text.h"

namespace tarvello {

namespace {

BytePattern refused(std::string why) {
    BytePattern pattern;
    pattern.error = std::move(why);
    return pattern;
}

} // namespace

BytePattern parse_byte_pattern(std::u16string_view input, PatternKind kind) {
    if (input.empty()) {
        return refused("Nothing to find: type the bytes in hex (C3 00 E0) or as text");
    }
    if (kind == PatternKind::hex) {
        HexTextRead read = read_hex_text(input, max_pattern_bytes);
        BytePattern pattern;
        pattern.bytes = std::move(read.bytes);
        pattern.error = std::move(read.error);
        return pattern;
    }
    if (input.size() > max_pattern_bytes) {
        return refused("Too many bytes: at most " + std::to_string(max_pattern_bytes));
    }
    BytePattern pattern;
    for (const char16_t c : input) {
        // The character grid shows each byte as the Latin-1 character of
        // that code, so only those characters stand for a byte.
        if (c > 0xFF) {
            return refused("Not a character of the character grid (Latin-1): " +
                           quoted_character(c));
        }
        pattern.bytes += static_cast<char>(c);
    }
    return pattern;
}

} // namespace tarvello
