#include "image/data_extent.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace tarvello {
namespace {

// An image of `size` bytes whose records filled the spans given (inclusive).
DataExtent records(std::int32_t size,
                   const std::vector<std::pair<std::int32_t, std::int32_t>>& at) {
    std::vector<bool> filled(static_cast<std::size_t>(size), false);
    for (const auto& [from, to] : at) {
        std::fill(filled.begin() + from, filled.begin() + to + 1, true);
    }
    return DataExtent::of(filled);
}

// The window of a chip's size that holds all the data, the DATA start the
// dialogs propose.
TEST(DataExtent, TheChipSizedWindowThatHoldsTheData) {
    const struct {
        const char* what;
        DataExtent extent;
        std::int32_t chip_size;
        std::optional<std::int32_t> window;
    } cases[] = {
        {"a ROM at 0", records(8192, {{0, 0x1FFF}}), 8192, 0},
        {"a 2764 ROM at $E000", records(65536, {{0xE000, 0xFFFF}}), 8192, 0xE000},
        {"$6000 in a 27256's first window", records(0x8000, {{0x6000, 0x7FFF}}), 0x8000, 0},
        {"spans two windows", records(0x4000, {{0x1000, 0x2FFF}}), 8192, std::nullopt},
        {"the last byte of a window", records(0x2000, {{0x1FFF, 0x1FFF}}), 8192, 0},
        {"no data", records(0x100, {}), 8192, std::nullopt},
        {"a raw file", DataExtent::whole(65536), 8192, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.extent.window_start(c.chip_size), c.window) << c.what;
    }
}

TEST(DataExtent, WhatARangeHoldsOfTheData) {
    using Holds = RangeData::Holds;
    // Two records with a gap of fill between them.
    const DataExtent gap = records(0x2000, {{0, 0xFF}, {0x1F00, 0x1FFF}});
    const struct {
        const char* what;
        std::int32_t start, count;
        Holds holds;
        std::int32_t below_first, below_last, above_first, above_last;
    } cases[] = {
        {"all of it", 0, 0x2000, Holds::all, 0, -1, 0, -1},
        {"the gap only", 0x100, 0x1E00, Holds::none, 0, -1, 0, -1},
        {"the first record", 0, 0x100, Holds::part, 0, -1, 0x100, 0x1FFF},
        {"the second record and gap", 0x80, 0x1F80, Holds::part, 0, 0x7F, 0, -1},
        // Fill beside the range is no data left out.
        {"the first record and the gap", 0, 0x1F00, Holds::part, 0, -1, 0x1F00, 0x1FFF},
        {"the first record and part of the gap", 0, 0x180, Holds::part, 0, -1, 0x180, 0x1FFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RangeData data = range_data(gap, c.start, c.count);
        EXPECT_EQ(data.holds, c.holds);
        if (c.holds == Holds::part) {
            EXPECT_EQ(data.below_first, c.below_first);
            EXPECT_EQ(data.below_last, c.below_last);
            EXPECT_EQ(data.above_first, c.above_first);
            EXPECT_EQ(data.above_last, c.above_last);
        }
    }
}

// An edit is data the user meant, in a gap or past the extent.
TEST(DataExtent, AnEditedByteIsData) {
    DataExtent extent = records(0x2000, {{0x1000, 0x10FF}});
    EXPECT_FALSE(extent.holds(0x20));
    extent.note_edit(0x20);
    EXPECT_TRUE(extent.holds(0x20));
    EXPECT_FALSE(extent.holds(0x21));
    EXPECT_EQ(extent.first(), 0x20);
    EXPECT_EQ(extent.data_in(0, 0x1000), 1);
    extent.note_edit(0x1FFF);
    EXPECT_EQ(extent.last(), 0x1FFF);
    EXPECT_EQ(extent.data_in(0, 0x2000), 0x100 + 2);

    DataExtent none = records(0x100, {});
    none.note_edit(5);
    EXPECT_EQ(none.first(), 5);
    EXPECT_EQ(none.last(), 5);
}

} // namespace
} // namespace tarvello
