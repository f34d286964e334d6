#include "operations/dialog_checks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

namespace tarvello {
namespace {

const std::optional<FieldError> ok = std::nullopt;
const FieldError bad_read_start{"Invalid Start address", FocusField::read_start};
const FieldError bad_read_count{"Invalid number of bytes", FocusField::read_count};
const FieldError bad_chip_start{"Start address EPROM invalid", FocusField::chip_start};
const FieldError bad_count{"Number of BYTES invalid", FocusField::byte_count};
const FieldError bad_data_start{"Start address DATA invalid", FocusField::data_start};

std::string describe(const std::optional<FieldError>& e) {
    return e ? e->text + " / " + std::to_string(static_cast<int>(e->code)) : "accepted";
}

struct ReadCase {
    const char* what;
    std::int32_t start;
    std::int32_t count;
    ChipType chip_type;
    std::optional<FieldError> expected;
};

using enum ChipType;

const ReadCase read_cases[] = {
    {"defaults 2764", 0, 8192, eprom_2764, ok},
    {"defaults 27512", 0, 65536, eprom_27512, ok},
    {"last address, one byte", 8191, 1, eprom_2764, ok},
    {"last address, two bytes", 8191, 2, eprom_2764, bad_read_count},
    {"start = chip size", 8192, 1, eprom_2764, bad_read_start},
    {"start = chip size, count not examined", 8192, 0, eprom_2764, bad_read_start},
    {"start 8192 on a 27128", 8192, 8192, eprom_27128, ok},
    {"count 0", 0, 0, eprom_2764, bad_read_count},
    {"count past the chip", 0, 8193, eprom_2764, bad_read_count},
    {"count past the 27512", 1, 65536, eprom_27512, bad_read_count},
    {"256 from 4096", 4096, 256, eprom_2764, ok},
    {"empty start field", -1, 10, eprom_2764, bad_read_start},
    {"empty count field", 0, -1, eprom_2764, bad_read_count},
    {"largest start", INT32_MAX, 1, eprom_27512, bad_read_start},
    {"largest count", 0, INT32_MAX, eprom_27512, bad_read_count},
    {"smallest start", INT32_MIN, 1, eprom_27512, bad_read_start},
    {"smallest count", 100, INT32_MIN, eprom_27512, bad_read_count},
};

TEST(DialogChecks, ReadDialog) {
    for (const auto& c : read_cases) {
        SCOPED_TRACE(c.what);
        const auto got = check_read_fields(c.start, c.count, c.chip_type);
        EXPECT_EQ(got, c.expected) << describe(got);
    }
}

struct WriteCase {
    const char* what;
    std::int32_t chip_start;
    std::int32_t count;
    std::int32_t data_start;
    ChipType chip_type;
    std::int32_t data_size;
    std::optional<FieldError> expected;
};

const WriteCase write_cases[] = {
    {"2764, full image", 0, 8192, 0, eprom_2764, 65536, ok},
    {"27512, small image", 0, 100, 0, eprom_27512, 100, ok},
    {"last chip address, one byte", 8191, 1, 0, eprom_2764, 65536, ok},
    {"last chip address, two bytes", 8191, 2, 0, eprom_2764, 65536, bad_count},
    {"chip start = chip size", 8192, 1, 0, eprom_2764, 65536, bad_chip_start},
    {"data start = data_size", 0, 1, 150, eprom_27512, 150, bad_data_start},
    {"empty image", 0, 1, 0, eprom_27512, 0, bad_data_start},
    {"last image byte reached", 0, 50, 100, eprom_27512, 150, ok},
    {"one past the image", 0, 51, 100, eprom_27512, 150, bad_count},
    {"count 0", 0, 0, 0, eprom_2764, 100, bad_count},
    {"count past the chip, image large enough", 60000, 6000, 0, eprom_27512, 65536, bad_count},
    // Check order: chip start, then data start, then count.
    {"bad chip start hides bad count", 8192, 0, 0, eprom_2764, 100, bad_chip_start},
    {"bad chip start hides bad data start", 9000, 1, 500, eprom_2764, 100, bad_chip_start},
    {"bad data start hides bad count", 0, 0, 100, eprom_2764, 100, bad_data_start},
    {"empty fields", -1, -1, -1, eprom_2764, 100, bad_chip_start},
    {"empty data start field", 0, 1, -1, eprom_2764, 100, bad_data_start},
    {"empty count field", 0, -1, 0, eprom_2764, 100, bad_count},
    {"largest numbers", INT32_MAX, INT32_MAX, INT32_MAX, eprom_27512, INT32_MAX, bad_chip_start},
    {"largest count", 0, INT32_MAX, 0, eprom_27512, 65536, bad_count},
    {"smallest data size", 0, 1, 0, eprom_27512, INT32_MIN, bad_data_start},
    {"smallest count", 0, INT32_MIN, 0, eprom_27512, 65536, bad_count},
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
    for (const ChipType type : all_chip_types) {
        SCOPED_TRACE("chip_type " + std::string(chip_name(type)));
        const std::int32_t size = chip_size(type);
        EXPECT_EQ(check_read_fields(size - 1, 1, type), ok);
        EXPECT_EQ(check_read_fields(size, 1, type), bad_read_start);
        EXPECT_EQ(check_read_fields(0, size, type), ok);
        EXPECT_EQ(check_read_fields(0, size + 1, type), bad_read_count);
        EXPECT_EQ(check_write_fields(size - 1, 1, 0, type, 65536), ok);
        EXPECT_EQ(check_write_fields(size, 1, 0, type, 65536), bad_chip_start);
    }
}

// The limit a refused field names, for the command line's messages: the
// same check decides, and the bound it reports is the one that failed.
TEST(DialogChecks, RangeLimitNamesTheBoundThatFailed) {
    using B = RangeLimit::Bound;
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
