/*
 * Tables of inputs and expected outcomes drive the field checks for reading, writing, comparing
 * and finding. A case passes its numbers to a check and compares the returned optional: empty
 * means accepted, otherwise it carries the refusal's text and the field it concerns. The expected
 * texts are built by small helpers from ranges worked out by hand, so the wording and the
 * arithmetic are both pinned. One test derives its limits from the chip size instead, and the last
 * one looks at the numeric limits behind the texts.
 */
#include "operations/dialog_checks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace tarvello {
namespace {

// An empty optional is the accepted result, so a row ending in this value expects no refusal at
// all.
const std::optional<FieldError> ok = std::nullopt;
// Each refusal: the dialog's words and the range the field takes, written
// out here as the user reads it.
FieldError bad_read_start(const std::string& range) {
    return {"Invalid Start address: " + range, FocusField::read_start};
}
FieldError bad_read_count(const std::string& range) {
    return {"Invalid number of bytes: " + range, FocusField::read_count};
}
FieldError bad_chip_start(const std::string& range) {
    return {"Start address EPROM invalid: " + range, FocusField::chip_start};
}
FieldError bad_count(const std::string& range) {
    return {"Number of BYTES invalid: " + range, FocusField::byte_count};
}
FieldError bad_data_start(const std::string& range) {
    return {"Start address DATA invalid: " + range, FocusField::data_start};
}

// Addresses count from 0 and byte counts from 1, so a 2764 with 8192 bytes ends at address 8191
// ($1FFF) but allows a count of 8192 ($2000). Hex is padded to four digits and grows when needed:
// 65536 is written $10000.
const char* const all_2764 = "0 to 8191, or $0000 to $1FFF";
const char* const all_27512 = "0 to 65535, or $0000 to $FFFF";
const char* const counts_2764 = "1 to 8192, or $0001 to $2000";
const char* const counts_27512 = "1 to 65536, or $0001 to $10000";

// Used only for the failure output, where it shows the returned text and the field's enum value as
// a number.
std::string describe(const std::optional<FieldError>& e) {
    return e ? e->text + " / " + std::to_string(static_cast<int>(e->code)) : "accepted";
}

// The numbers are signed 32-bit so that rows can hold -1 for an empty field, 65536 for a full
// 27512, and the extremes of the type.
struct ReadCase {
    const char* what;
    std::int32_t start;
    std::int32_t count;
    ChipType chip_type;
    std::optional<FieldError> expected;
};

using enum ChipType;

// The start is judged first, against the chip size alone; the count is then limited to the bytes
// left from that start. From 8191 on a 2764 that leaves 8192 - 8191 = 1, and from 100 on a 27512
// it leaves 65536 - 100 = 65436, or $FF9C. A refused count therefore names a range that depends on
// the start.
const ReadCase read_cases[] = {
    {"defaults 2764", 0, 8192, eprom_2764, ok},
    {"defaults 27512", 0, 65536, eprom_27512, ok},
    {"last address, one byte", 8191, 1, eprom_2764, ok},
    {"last address, two bytes", 8191, 2, eprom_2764, bad_read_count("1 to 1, or $0001 to $0001")},
    {"start = chip size", 8192, 1, eprom_2764, bad_read_start(all_2764)},
    {"start = chip size, count not examined", 8192, 0, eprom_2764, bad_read_start(all_2764)},
    {"start 8192 on a 27128", 8192, 8192, eprom_27128, ok},
    {"count 0", 0, 0, eprom_2764, bad_read_count(counts_2764)},
    {"count past the chip", 0, 8193, eprom_2764, bad_read_count(counts_2764)},
    {"count past the 27512", 1, 65536, eprom_27512,
     bad_read_count("1 to 65535, or $0001 to $FFFF")},
    {"256 from 4096", 4096, 256, eprom_2764, ok},
    {"empty start field", -1, 10, eprom_2764, bad_read_start(all_2764)},
    {"empty count field", 0, -1, eprom_2764, bad_read_count(counts_2764)},
    {"largest start", INT32_MAX, 1, eprom_27512, bad_read_start(all_27512)},
    {"largest count", 0, INT32_MAX, eprom_27512, bad_read_count(counts_27512)},
    {"smallest start", INT32_MIN, 1, eprom_27512, bad_read_start(all_27512)},
    {"smallest count", 100, INT32_MIN, eprom_27512,
     bad_read_count("1 to 65436, or $0001 to $FF9C")},
};

TEST(DialogChecks, ReadDialog) {
    for (const auto& c : read_cases) {
        // Names the row in a failure, since every row reports from the same assertion below.
        SCOPED_TRACE(c.what);
        const auto got = check_read_fields(c.start, c.count, c.chip_type);
        EXPECT_EQ(got, c.expected) << describe(got);
    }
}

// Adds the image side to the read case: data_start is an offset into the image and data_size is
// the image's length, both separate from the chip address.
struct WriteCase {
    const char* what;
    std::int32_t chip_start;
    std::int32_t count;
    std::int32_t data_start;
    ChipType chip_type;
    std::int32_t data_size;
    std::optional<FieldError> expected;
};

// The count's upper limit is the smaller of the chip bytes left and the image bytes left. With
// data start 100 in a 150-byte image it is 50 ($0032), although the 27512 has far more room; with
// chip start 60000 it is 65536 - 60000 = 5536 ($15A0), although the image is larger. An image size
// of zero or below has no valid data start, so the text says so instead of giving a range.
const WriteCase write_cases[] = {
    {"2764, full image", 0, 8192, 0, eprom_2764, 65536, ok},
    {"27512, small image", 0, 100, 0, eprom_27512, 100, ok},
    {"last chip address, one byte", 8191, 1, 0, eprom_2764, 65536, ok},
    {"last chip address, two bytes", 8191, 2, 0, eprom_2764, 65536,
     bad_count("1 to 1, or $0001 to $0001")},
    {"chip start = chip size", 8192, 1, 0, eprom_2764, 65536, bad_chip_start(all_2764)},
    {"data start = data_size", 0, 1, 150, eprom_27512, 150,
     bad_data_start("0 to 149, or $0000 to $0095")},
    {"empty image", 0, 1, 0, eprom_27512, 0, bad_data_start("the image holds no data")},
    {"last image byte reached", 0, 50, 100, eprom_27512, 150, ok},
    {"one past the image", 0, 51, 100, eprom_27512, 150, bad_count("1 to 50, or $0001 to $0032")},
    {"count 0", 0, 0, 0, eprom_2764, 100, bad_count("1 to 100, or $0001 to $0064")},
    {"count past the chip, image large enough", 60000, 6000, 0, eprom_27512, 65536,
     bad_count("1 to 5536, or $0001 to $15A0")},
    // Check order: chip start, then data start, then count.
    {"bad chip start hides bad count", 8192, 0, 0, eprom_2764, 100, bad_chip_start(all_2764)},
    {"bad chip start hides bad data start", 9000, 1, 500, eprom_2764, 100,
     bad_chip_start(all_2764)},
    {"bad data start hides bad count", 0, 0, 100, eprom_2764, 100,
     bad_data_start("0 to 99, or $0000 to $0063")},
    {"empty fields", -1, -1, -1, eprom_2764, 100, bad_chip_start(all_2764)},
    {"empty data start field", 0, 1, -1, eprom_2764, 100,
     bad_data_start("0 to 99, or $0000 to $0063")},
    {"empty count field", 0, -1, 0, eprom_2764, 100, bad_count("1 to 100, or $0001 to $0064")},
    {"largest numbers", INT32_MAX, INT32_MAX, INT32_MAX, eprom_27512, INT32_MAX,
     bad_chip_start(all_27512)},
    {"largest count", 0, INT32_MAX, 0, eprom_27512, 65536, bad_count(counts_27512)},
    {"smallest data size", 0, 1, 0, eprom_27512, INT32_MIN,
     bad_data_start("the image holds no data")},
    {"smallest count", 0, INT32_MIN, 0, eprom_27512, 65536, bad_count(counts_27512)},
};

TEST(DialogChecks, WriteAndCompareDialog) {
    for (const auto& c : write_cases) {
        SCOPED_TRACE(c.what);
        const auto got =
            check_write_fields(c.chip_start, c.count, c.data_start, c.chip_type, c.data_size);
        EXPECT_EQ(got, c.expected) << describe(got);
    }
}

// 8191 is the last address of a 2764; 8192 is the first the larger types
// have and the 2764 does not.
TEST(DialogChecks, AddressLimitFollowsTheChipType) {
    // The expected texts come from chip_size, so each type in the list is tested at its own edge
    // without a row of its own.
    for (const ChipType type : all_chip_types) {
        SCOPED_TRACE("chip_type " + std::string(chip_name(type)));
        const std::int32_t size = chip_size(type);
        const std::string last = std::to_string(size - 1);
        char hex_last[16];
        // %X takes an unsigned argument, hence the cast. The 04 is a minimum width: 8191 gives
        // $1FFF, while 65536 would give $10000 uncut.
        std::snprintf(hex_last, sizeof hex_last, "$%04X", static_cast<unsigned>(size - 1));
        char hex_size[16];
        std::snprintf(hex_size, sizeof hex_size, "$%04X", static_cast<unsigned>(size));
        const std::string addresses = "0 to " + last + ", or $0000 to " + hex_last;
        const std::string counts = "1 to " + std::to_string(size) + ", or $0001 to " + hex_size;
        EXPECT_EQ(check_read_fields(size - 1, 1, type), ok);
        EXPECT_EQ(check_read_fields(size, 1, type), bad_read_start(addresses));
        EXPECT_EQ(check_read_fields(0, size, type), ok);
        // With start 0 the whole chip is available, so size is the largest count accepted and size
        // + 1 the first refused.
        EXPECT_EQ(check_read_fields(0, size + 1, type), bad_read_count(counts));
        // One byte from data start 0 fits easily in a 65536-byte image, which leaves the chip
        // address as the only thing that can be refused here and in the next line.
        EXPECT_EQ(check_write_fields(size - 1, 1, 0, type, 65536), ok);
        EXPECT_EQ(check_write_fields(size, 1, 0, type, 65536), bad_chip_start(addresses));
    }
}

// Find takes any address of the image, whatever the chip.
TEST(DialogChecks, FindAddress) {
    // The expected value is only the text, because this test does not look at the field the error
    // names.
    const struct {
        std::int32_t address;
        std::int32_t image_size;
        std::optional<std::string> expected;
    } cases[] = {
        {0, 8192, std::nullopt},
        {8191, 8192, std::nullopt},
        {8192, 8192, "Invalid address: 0 to 8191, or $0000 to $1FFF"},
        {-1, 65536, "Invalid address: 0 to 65535, or $0000 to $FFFF"},
        {0, 0, "Invalid address: the image holds no data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.address) + " in " + std::to_string(c.image_size));
        const auto got = check_find_address(c.address, c.image_size);
        // Reduces the result to its text while keeping accepted and refused apart: no error stays
        // an empty optional.
        EXPECT_EQ(got ? std::optional<std::string>(got->text) : std::nullopt, c.expected);
    }
}

// The limit a refused field names, for the command line's messages: the
// same check decides, and the bound it reports is the one that failed.
TEST(DialogChecks, RangeLimitNamesTheBoundThatFailed) {
    using B = RangeLimit::Bound;
    // The limits are computed while the table is built, before the loop starts. From 100 on a 2764
    // the count may reach 8192 - 100 = 8092; from data start 100 in a 4096-byte image, 4096 - 100
    // = 3996. An empty image gives the maximum 0 - 1 = -1, below the minimum of 0, so the range
    // contains no value.
    const struct {
        const char* what;
        std::optional<RangeLimit> got;
        std::optional<RangeLimit> expected;
    } cases[] = {
        {"read start past a 2764", read_range_limit(8192, 1, ChipType::eprom_2764),
         RangeLimit{FocusField::read_start, 0, 8191, B::chip}},
        {"read count past a 2764 from 100", read_range_limit(100, 9000, ChipType::eprom_2764),
         RangeLimit{FocusField::read_count, 1, 8092, B::chip}},
        {"read in range", read_range_limit(0, 32768, ChipType::eprom_27256), std::nullopt},
        {"write count: the chip is the smaller room",
         write_range_limit(0, 9000, 0, ChipType::eprom_2764, 32768),
         RangeLimit{FocusField::byte_count, 1, 8192, B::chip}},
        {"write count: the image is the smaller room",
         write_range_limit(0, 5000, 100, ChipType::eprom_27256, 4096),
         RangeLimit{FocusField::byte_count, 1, 3996, B::image}},
        {"write data start past the image",
         write_range_limit(0, 1, 4096, ChipType::eprom_27256, 4096),
         RangeLimit{FocusField::data_start, 0, 4095, B::image}},
        {"empty image: no data start fits", write_range_limit(0, 1, 0, ChipType::eprom_2764, 0),
         RangeLimit{FocusField::data_start, 0, -1, B::image}},
        {"write chip start past a 27512",
         write_range_limit(65536, 1, 0, ChipType::eprom_27512, 65536),
         RangeLimit{FocusField::chip_start, 0, 65535, B::chip}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.expected);
    }
}

} // namespace
} // namespace tarvello
