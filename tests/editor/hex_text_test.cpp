/*
 * Checks both directions between bytes and hex text: format_hex_text writes rows of digits, and
 * read_hex_text turns typed or pasted text back into bytes. A round trip ties the two together, so
 * the row breaks the formatter writes must be accepted by the reader. The case table then covers
 * looser forms the formatter does not write, and the refusals with the position they report. The
 * last test holds the reader to the byte limit its caller passes.
 */
#include "editor/hex_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvello {
namespace {

using namespace std::string_literals;

// Steps of 17 give 00, 11, 22 up to FF for the first sixteen bytes, so a misplaced byte is easy to
// spot; the seventeenth is 272, cut to 8 bits as 10 hex.
std::vector<std::uint8_t> counting(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 17);
    }
    return bytes;
}

TEST(HexTextFormat, TwoUpperCaseDigitsSpacedWithALineBreakAfterEverySixteenth) {
    EXPECT_EQ(format_hex_text({}), "");
    const std::vector<std::uint8_t> three{0xC3, 0x00, 0xE0};
    EXPECT_EQ(format_hex_text(three), "C3 00 E0");
    const std::string seventeen = format_hex_text(counting(17));
    EXPECT_EQ(seventeen, "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF\n10");
    // Exactly one full row ends without a break.
    EXPECT_EQ(format_hex_text(counting(16)).find('\n'), std::string::npos);
}

TEST(HexTextRead, WhatTheFormatterWritesReadsBackToTheSameBytes) {
    // One byte, exactly one row, two rows and a byte over, and 256 rows.
    for (const std::size_t n :
         {std::size_t{1}, std::size_t{16}, std::size_t{33}, std::size_t{4096}}) {
        const std::vector<std::uint8_t> bytes = counting(n);
        const std::string text = format_hex_text(bytes);
        const std::u16string wide(text.begin(), text.end());
        const HexTextRead read = read_hex_text(wide, 65536);
        ASSERT_TRUE(read.ok()) << read.error;
        EXPECT_EQ(read.bytes, std::string(bytes.begin(), bytes.end())) << n << " bytes";
    }
}

struct ReadCase {
    std::u16string text;
    std::string bytes;   // when good
    std::string refusal; // a piece of the error, when refused
};

const ReadCase read_cases[] = {
    {u"C3 00 E0", "\xC3\x00\xE0"s, ""},
    {u"C300E0", "\xC3\x00\xE0"s, ""},
    {u"c3 00e0", "\xC3\x00\xE0"s, ""},
    {u"  C3\t00\r\nE0\n", "\xC3\x00\xE0"s, ""},
    {u"$C3 $00", "\xC3\x00"s, ""},
    {u"0xC3, 0x00,0XE0", "\xC3\x00\xE0"s, ""},
    // An xxd-style group of four digits.
    {u"c300 e0ff", "\xC3\x00\xE0\xFF"s, ""},
    {u"", "", "No bytes"},
    {u" \n, ", "", "No bytes"},
    {u"C3F", "", "odd number of hex digits at column 1"},
    {u"C3 0 E0", "", "odd number of hex digits at column 4"},
    {u"C3 G0", "", "Not a hex digit: 'G' at column 4"},
    {u"C3\nE0 zz", "", "'z' at line 2, column 4"},
    {u"C3-00", "", "'-' at column 3"},
    {u"$", "", "No hex digits after the prefix"},
    {u"0x", "", "No hex digits after the prefix"},
    {u"$$C3", "", "'$' at column 2"},
    {u"C3\u00A0"
     "00",
     "", "U+00A0"},
    {u"C3 \u20AC", "", "'\u20AC'"},
    {u"C3\u0007", "", "U+0007"},
    // An address column is not part of the bytes; it is refused, not read.
    {u"0000: C3 00", "", "':' at column 5"},
};

TEST(HexTextRead, Cases) {
    for (const ReadCase& c : read_cases) {
        // The limit of 64 is far above the longest row here, so no case is refused for its size.
        const HexTextRead read = read_hex_text(c.text, 64);
        const std::string shown(c.text.begin(), c.text.end());
        if (c.refusal.empty()) {
            ASSERT_TRUE(read.ok()) << shown << ": " << read.error;
            EXPECT_EQ(read.bytes, c.bytes) << shown;
        } else {
            EXPECT_FALSE(read.ok()) << shown;
            // A refusal hands back nothing, even when good bytes came first, as the C3 in "C3 G0"
            // does.
            EXPECT_TRUE(read.bytes.empty()) << shown;
            EXPECT_NE(read.error.find(c.refusal), std::string::npos)
                << shown << " gave: " << read.error;
        }
    }
}

// The limit is on bytes, whatever the spacing: three pass, and a fourth is refused whether it
// stands alone or in one run of eight digits.
TEST(HexTextRead, RefusesMoreThanTheLimitAndTakesExactlyTheLimit) {
    EXPECT_TRUE(read_hex_text(u"01 02 03", 3).ok());
    EXPECT_EQ(read_hex_text(u"01 02 03 04", 3).error, "Too many bytes: at most 3");
    // Within a single group too.
    EXPECT_FALSE(read_hex_text(u"01020304", 3).ok());
}

} // namespace
} // namespace tarvello
