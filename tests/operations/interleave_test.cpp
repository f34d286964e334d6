// One chip of a 16- or 32-bit pair: which image bytes are its, where the
// lane's data lies, and how a chip's bytes go back into an image.
#include "operations/interleave.h"

#include <gtest/gtest.h>

#include <numeric>

namespace tarvello {
namespace {

TEST(Interleave, TakesNOf1Or2Or4AndKBelowN) {
    const struct {
        const char* text;
        std::optional<Interleave> parsed;
        const char* error;
    } cases[] = {
        {"1:0", Interleave{1, 0}, ""},
        {"2:0", Interleave{2, 0}, ""},
        {"2:1", Interleave{2, 1}, ""},
        {"4:3", Interleave{4, 3}, ""},
        {"2:2", std::nullopt, "K is the chip's byte of every 2, 0 to 1"},
        {"1:1", std::nullopt, "0 to 0"},
        {"3:0", std::nullopt, "1, 2 or 4"},
        {"8:1", std::nullopt, "1, 2 or 4"},
        {"0:0", std::nullopt, "1, 2 or 4"},
        {"2", std::nullopt, "is not N:K"},
        {"2:", std::nullopt, "is not N:K"},
        {":1", std::nullopt, "is not N:K"},
        {"2:-1", std::nullopt, "0 to 1"},
        {"2:1x", std::nullopt, "is not N:K"},
        {"even", std::nullopt, "is not N:K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(parse_interleave(c.text, error), c.parsed);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(Interleave, TheLaneIsByteKOfEveryN) {
    std::vector<std::uint8_t> image(11);
    std::iota(image.begin(), image.end(), std::uint8_t{0});
    const struct {
        Interleave interleave;
        std::vector<std::uint8_t> lane;
    } cases[] = {
        {{1, 0}, image},           {{2, 0}, {0, 2, 4, 6, 8, 10}},
        {{2, 1}, {1, 3, 5, 7, 9}}, {{4, 2}, {2, 6, 10}},
        {{4, 3}, {3, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interleave.lane);
        EXPECT_EQ(lane_bytes(image.data(), 11, c.interleave), c.lane);
        EXPECT_EQ(lane_size(11, c.interleave), static_cast<std::int32_t>(c.lane.size()));
    }
    EXPECT_EQ(lane_size(0, {2, 1}), 0);
    EXPECT_EQ(lane_size(1, {2, 1}), 0);
    EXPECT_EQ(lane_size(65536, {4, 3}), 16384);
}

// A HEX file with records at $0000-$000F and $0020-$002F: the odd lane's
// data is at 0-7 and 16-23, with the gap between them fill, not data.
TEST(Interleave, TheLanesDataIsWhereTheImagesIs) {
    std::vector<bool> filled(48, false);
    for (int k = 0; k < 16; ++k) {
        filled[static_cast<std::size_t>(k)] = filled[static_cast<std::size_t>(k + 32)] = true;
    }
    const DataExtent lane = lane_extent(DataExtent::of(filled), 48, {2, 1});
    EXPECT_EQ(lane.first(), 0);
    EXPECT_EQ(lane.last(), 23);
    EXPECT_TRUE(lane.holds(7));
    EXPECT_FALSE(lane.holds(8));
    EXPECT_FALSE(lane.holds(15));
    EXPECT_TRUE(lane.holds(16));
    // A raw image's lane is all data, as the raw image is.
    EXPECT_EQ(lane_extent(DataExtent::whole(65536), 65536, {2, 0}), DataExtent::whole(32768));
    EXPECT_EQ(lane_extent(DataExtent::whole(9), 9, {4, 1}), DataExtent::whole(2));
}

TEST(Interleave, AChipsBytesGoToTheirPlacesAndTheOthersStay) {
    std::vector<std::uint8_t> image(8, 0x11);
    const std::uint8_t chip[] = {0xA0, 0xA1, 0xA2};
    put_lane(image, 1, chip, 3, {2, 1});
    EXPECT_EQ(image, (std::vector<std::uint8_t>{0x11, 0x11, 0x11, 0xA0, 0x11, 0xA1, 0x11, 0xA2}));
    // An image too small grows to the whole groups of the bytes put, with
    // 0xFF where no chip has given a byte.
    std::vector<std::uint8_t> empty;
    put_lane(empty, 0, chip, 3, {4, 2});
    EXPECT_EQ(empty, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xA0, 0xFF, 0xFF, 0xFF, 0xA1, 0xFF,
                                                0xFF, 0xFF, 0xA2, 0xFF}));
    std::vector<std::uint8_t> whole(2, 0x22);
    put_lane(whole, 1, chip, 2, {1, 0});
    EXPECT_EQ(whole, (std::vector<std::uint8_t>{0x22, 0xA0, 0xA1}));
}

} // namespace
} // namespace tarvello
