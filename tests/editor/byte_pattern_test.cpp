/*
 * Feeds typed patterns to parse_byte_pattern, as hex or as plain text, and checks what comes back.
 * The table pairs each input with either the bytes it should give or a piece of the error, and one
 * loop picks its checks by which of the two is filled. The limit has a test of its own, since its
 * inputs are built from max_pattern_bytes.
 */
#include "editor/byte_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvello {
namespace {

using namespace std::string_literals;

struct PatternCase {
    std::u16string input;
    PatternKind kind;
    std::string bytes;   // when good
    std::string refusal; // a piece of the error, when refused
};

// The s suffix keeps zero bytes: "\xC3\x00\xE0"s holds three bytes, where a plain literal turned
// into a std::string would end after C3.
const PatternCase pattern_cases[] = {
    {u"C3 00 E0", PatternKind::hex, "\xC3\x00\xE0"s, ""},
    {u"C300E0", PatternKind::hex, "\xC3\x00\xE0"s, ""},
    {u"$C3 $00", PatternKind::hex, "\xC3\x00"s, ""},
    {u"C3,00", PatternKind::hex, "\xC3\x00"s, ""},
    {u"C3 0", PatternKind::hex, "", "odd number of hex digits"},
    {u"C3 XY", PatternKind::hex, "", "Not a hex digit: 'X'"},
    {u"", PatternKind::hex, "", "Nothing to find"},
    {u"   ", PatternKind::hex, "", "No bytes"},
    // Text is taken as typed: case, spaces and digits are bytes.
    {u"Hello", PatternKind::text, "Hello", ""},
    {u" A", PatternKind::text, " A", ""},
    {u"C3", PatternKind::text, "C3", ""},
    {u"\u00E9\u00FF\u0001", PatternKind::text, "\xE9\xFF\x01"s, ""},
    {u"", PatternKind::text, "", "Nothing to find"},
    {u"5\u20AC", PatternKind::text, "", "Latin-1): '\u20AC'"},
};

TEST(BytePattern, Cases) {
    for (const PatternCase& c : pattern_cases) {
        const BytePattern pattern = parse_byte_pattern(c.input, c.kind);
        // For the failure messages only: each UTF-16 unit is cut to its low byte, so U+20AC shows
        // as AC.
        const std::string shown(c.input.begin(), c.input.end());
        if (c.refusal.empty()) {
            ASSERT_TRUE(pattern.ok()) << shown << ": " << pattern.error;
            EXPECT_EQ(pattern.bytes, c.bytes) << shown;
        } else {
            EXPECT_FALSE(pattern.ok()) << shown;
            EXPECT_NE(pattern.error.find(c.refusal), std::string::npos)
                << shown << " gave: " << pattern.error;
        }
    }
}

TEST(BytePattern, TakesUpToTheCapInEitherForm) {
    const std::u16string text_at_cap(max_pattern_bytes, u'x');
    EXPECT_TRUE(parse_byte_pattern(text_at_cap, PatternKind::text).ok());
    EXPECT_FALSE(parse_byte_pattern(text_at_cap + u"x", PatternKind::text).ok());

    std::u16string hex_at_cap;
    // Each round adds three characters but one byte, so the cap has to count bytes, not characters
    // typed.
    for (std::size_t i = 0; i < max_pattern_bytes; ++i) {
        hex_at_cap += u"AB ";
    }
    EXPECT_EQ(parse_byte_pattern(hex_at_cap, PatternKind::hex).bytes.size(), max_pattern_bytes);
    EXPECT_NE(parse_byte_pattern(hex_at_cap + u"CD", PatternKind::hex).error.find("Too many bytes"),
              std::string::npos);
}

} // namespace
} // namespace tarvello
