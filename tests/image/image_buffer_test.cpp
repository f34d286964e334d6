/*
 * Checks how a 64K image block is allocated, written within bounds, replaced as a whole and freed.
 * The fixture lends the buffer a vector through the allocate and free callbacks, so a test can
 * compare the entire block with what it should hold and count the frees. Stores are bounded by the
 * current data_size, while a replacement is bounded by the block and sets data_size itself. The
 * tests without the fixture build their own buffers, for the destructor, the default allocation
 * and an allocation that fails.
 */
#include "image/image_buffer.h"

#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace tarvello {
namespace {

// A buffer whose block lives in a vector the test can inspect, filled with a
// sentinel so that any stray store shows.
class ImageBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        block.assign(ImageBuffer::capacity, 0xA5);
        buffer.allocate(
            [this](std::size_t size) {
                requested = size;
                return block.data();
            },
            [this](std::uint8_t* freed) {
                // The vector keeps ownership of the memory, so the callback only checks the
                // pointer and counts.
                EXPECT_EQ(freed, block.data());
                ++frees;
            });
    }

    std::vector<std::uint8_t> block;
    std::size_t requested = 0;
    int frees = 0;
    // Declared last so that it is destroyed first: its destructor may still call the free
    // callback, which uses block and frees.
    ImageBuffer buffer;
};

TEST_F(ImageBufferTest, AllocatesOneBlockOf64K) {
    EXPECT_EQ(requested, 65536u);
    EXPECT_EQ(buffer.data_buffer, block.data());
    EXPECT_EQ(ImageBuffer::buffer_address(buffer.data_buffer, 65535), block.data() + 65535);
    // A new buffer has an image size of 8192 although the block holds 65536 bytes, and it counts
    // as saved while nothing is loaded.
    EXPECT_EQ(buffer.data_size, 8192);
    EXPECT_FALSE(buffer.data_loaded);
    EXPECT_TRUE(buffer.data_saved);
    EXPECT_TRUE(buffer.close_allowed);

    // A second allocation must not swap the block under an image in use.
    buffer.allocate([](std::size_t) -> std::uint8_t* {
        ADD_FAILURE() << "allocated twice";
        return nullptr;
    });
    EXPECT_EQ(buffer.data_buffer, block.data());
}

// The limit is the image size, not the block: with data_size 8192, offset 8192 lies inside the
// block and must still be refused. Negative offsets are refused too.
TEST_F(ImageBufferTest, SetBufferdataStoresOnlyInsideTheImage) {
    struct Case {
        std::int32_t data_size;
        std::int32_t offset;
        bool stored;
    };
    const Case cases[] = {
        {8192, 8191, true}, {8192, 8192, false}, {65536, 65535, true}, {65536, 65536, false},
        {0, 0, false},      {8192, 0, true},     {8192, -1, false},    {65536, INT32_MIN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "data_size " << c.data_size << " offset " << c.offset);
        std::fill(block.begin(), block.end(), 0xA5);
        buffer.data_size = c.data_size;
        buffer.set_byte(c.offset, 0x3C);
        std::vector<std::uint8_t> expected(ImageBuffer::capacity, 0xA5);
        if (c.stored) {
            expected[static_cast<std::size_t>(c.offset)] = 0x3C;
            EXPECT_EQ(buffer.byte_at(c.offset), 0x3C);
        }
        // Comparing all 65536 bytes also catches a store that landed at a wrong offset.
        EXPECT_EQ(block, expected);
    }
}

// A file or a chip read of any size replaces exactly that many bytes, from
// the first on; the block above keeps what it held.
TEST_F(ImageBufferTest, ReplaceImageTakesExactlyTheBytesGiven) {
    for (const std::int32_t size : {0, 1, 3, 65536}) {
        SCOPED_TRACE(::testing::Message() << "size " << size);
        std::fill(block.begin(), block.end(), 0xA5);
        // Both flags start as false, so finding them true below shows that the replacement set
        // them. With size 0 the vector's data pointer may be null, and the call must still
        // succeed.
        buffer.data_saved = false;
        buffer.data_loaded = false;
        // None equals the sentinel, so an old byte left in place shows.
        std::vector<std::uint8_t> bytes = testing::pattern(static_cast<std::size_t>(size));
        std::replace(bytes.begin(), bytes.end(), std::uint8_t{0xA5}, std::uint8_t{0x5A});

        EXPECT_TRUE(buffer.replace_image(bytes.data(), size));
        EXPECT_EQ(buffer.data_size, size);
        EXPECT_TRUE(buffer.data_loaded);
        EXPECT_TRUE(buffer.data_saved);
        for (std::int32_t i = 0; i < size; ++i) {
            // ASSERT stops at the first wrong byte instead of reporting up to 65536 of them.
            ASSERT_EQ(buffer.byte_at(i), bytes[static_cast<std::size_t>(i)]) << "offset " << i;
        }
        std::vector<std::uint8_t> expected(ImageBuffer::capacity, 0xA5);
        std::copy(bytes.begin(), bytes.end(), expected.begin());
        EXPECT_EQ(block, expected);
    }
}

TEST_F(ImageBufferTest, ReplaceImageRefusesSizesOutsideTheBlock) {
    // One byte more than the block holds, so the source really has the 65537 bytes that the first
    // case claims.
    const std::vector<std::uint8_t> big(65537, 0x22);
    for (std::int32_t size : {65537, -1}) {
        buffer.data_saved = false;
        EXPECT_FALSE(buffer.replace_image(big.data(), size));
        EXPECT_EQ(buffer.data_size, 8192);
        EXPECT_FALSE(buffer.data_loaded);
        // A refused image must not mark unsaved changes as saved; size and flags stay as they
        // were.
        EXPECT_FALSE(buffer.data_saved);
    }
    EXPECT_EQ(block[0], 0xA5);
}

TEST_F(ImageBufferTest, ReleasesExactlyOnce) {
    buffer.release();
    // The first call cleared the pointer, so this one finds no block and must not free again.
    buffer.release();
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(buffer.release_count(), 1);
    EXPECT_EQ(buffer.data_buffer, nullptr);
}

TEST(ImageBuffer, DestructorFreesABlockStillHeld) {
    int frees = 0;
    std::vector<std::uint8_t> block(ImageBuffer::capacity);
    {
        // The inner scope ends the buffer's life before the count is checked, while the vector and
        // the counter that its callbacks use still exist.
        ImageBuffer buffer;
        buffer.allocate([&](std::size_t) { return block.data(); }, [&](std::uint8_t*) { ++frees; });
    }
    EXPECT_EQ(frees, 1);
}

TEST(ImageBuffer, DefaultAllocationGivesAWritable64KBlock) {
    // Under the address sanitizer a short block would fail here.
    ImageBuffer buffer;
    buffer.allocate();
    ASSERT_NE(buffer.data_buffer, nullptr);
    // Without this the size would still be 8192 and the store at 65535 would be ignored.
    buffer.data_size = 65536;
    buffer.set_byte(0, 1);
    buffer.set_byte(65535, 2);
    EXPECT_EQ(buffer.byte_at(0), 1);
    EXPECT_EQ(buffer.byte_at(65535), 2);
    buffer.release();
    EXPECT_EQ(buffer.release_count(), 1);
}

TEST(ImageBuffer, FailedAllocationLeavesNoBlockAndNothingToFill) {
    ImageBuffer buffer;
    buffer.allocate([](std::size_t) -> std::uint8_t* { return nullptr; });
    EXPECT_EQ(buffer.data_buffer, nullptr);

    buffer.set_byte(0, 0x55); // must not write through null
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_FALSE(buffer.replace_image(bytes, 3));
    EXPECT_FALSE(buffer.data_loaded);
    EXPECT_EQ(buffer.data_size, 8192);

    buffer.release();
    // The count is of blocks freed, not of calls, so it stays 0 when there was none.
    EXPECT_EQ(buffer.release_count(), 0);
}

} // namespace
} // namespace tarvello
