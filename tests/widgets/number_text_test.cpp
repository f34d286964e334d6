#include "widgets/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tarvello {
namespace {

using namespace std::string_literals;

struct NumberFieldCase {
    std::string text;
    std::int16_t length;
    std::string digits;
    std::int32_t number;
    // What the dialog reads from a field the text was typed into: the
    // filter's digits, converted. -1 (no digit left: the field is empty)
    // fails every range check, so the field raises its own message.
    std::int32_t field_number;
};

// One row per text: its length, what the field filter keeps of it, its
// value, and the value of a field it was typed into. The texts with a NUL
// stand for buffers handed over whole.
const NumberFieldCase number_field_cases[] = {
    {"", 0, "", -1, -1},
    {"0", 1, "0", 0, 0},
    {"7", 1, "7", 7, 7},
    {"1a2", 3, "12", -1, 12},
    {"12", 2, "12", 12, 12},
    {"-5", 2, "5", -1, 5},
    {"abc", 3, "", -1, -1},
    {" 4 2 ", 5, "42", -1, 42},
    {"00012", 5, "00012", 12, 12},
    {"00000", 5, "00000", 0, 0},
    {"65535", 5, "65535", 65535, 65535},
    {"65536", 5, "65536", 65536, 65536},
    {"99999", 5, "99999", 99999, 99999},
    {"123456", 6, "123456", -1, -1},
    {"12\0"s
     "34",
     2, "12", 12, 12},
    {"\0"s
     "5",
     0, "", -1, -1},
    {"\xB2\xB3"
     "1",
     3, "1", -1, 1}, // 8-bit characters that are not ASCII digits
    {"+-", 2, "", -1, -1},
    // Hex after "$" or "0x", as the address column writes addresses.
    {"$0", 2, "$0", 0, 0},
    {"$1FFF", 5, "$1FFF", 0x1FFF, 0x1FFF},
    {"$2000", 5, "$2000", 0x2000, 0x2000},
    {"$e000", 5, "$e000", 0xE000, 0xE000},
    {"0xE000", 6, "0xE000", 0xE000, 0xE000},
    {"0X10000", 7, "0X10000", 0x10000, 0x10000},
    {"$", 1, "$", -1, -1},
    {"0x", 2, "0x", -1, -1},
    {"$G", 2, "$", -1, -1},
    {"$1G2", 4, "$12", -1, 0x12},
    {"$123456", 7, "$123456", -1, -1},
    // A "$" that is not first is no prefix: the decimal digits stay.
    {"1$F", 3, "1", -1, 1},
};

TEST(NumberFields, TableOfTexts) {
    for (const auto& c : number_field_cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(text_length(c.text), c.length);
        EXPECT_EQ(digits_only(c.text), c.digits);
        EXPECT_EQ(text_to_number(c.text), c.number);
        EXPECT_EQ(text_to_number(digits_only(c.text)), c.field_number);
    }
}

// Filtering is idempotent, which is what ends the chain of change events a
// field's write-back starts.
TEST(NumberFields, FilteredTextPassesTheFilterUnchanged) {
    for (const auto& c : number_field_cases) {
        EXPECT_EQ(digits_only(c.digits), c.digits);
    }
}

// What a field keeps of a longer text: five digits after its prefix.
TEST(NumberFields, AFieldHoldsFiveDigits) {
    EXPECT_EQ(at_most_five_digits("123456"), "12345");
    EXPECT_EQ(at_most_five_digits("$123456"), "$12345");
    EXPECT_EQ(at_most_five_digits("0x123456"), "0x12345");
    EXPECT_EQ(at_most_five_digits("0x"), "0x");
}

TEST(NumberFields, LengthOfAVeryLongTextSaturates) {
    EXPECT_EQ(text_length(std::string(40000, '1')), INT16_MAX);
}

} // namespace
} // namespace tarvello
