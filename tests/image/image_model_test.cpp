// The image model's change signals: what each change stores and which
// notifications its views get.

#include "image/image_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tarvello {
namespace {

// A model over a 300-byte image of 0x11, loaded and saved.
struct ModelFixture {
    // Both members exist before this body runs, so the model already refers to the buffer when the
    // 300 bytes go in.
    ModelFixture() {
        buffer.allocate();
        const std::vector<std::uint8_t> bytes(300, 0x11);
        buffer.replace_image(bytes.data(), 300);
    }
    // Declared before the model, which takes a reference to it: members are built in this order
    // and destroyed in reverse.
    ImageBuffer buffer;
    ImageModel model{buffer};
};

TEST(ImageModel, EachChangeStoresAndNotifies) {
    struct Case {
        const char* name;
        std::function<std::int32_t(ImageModel&)> change; // returns the bytes stored
        std::int32_t stored;
        // contents_changed's (offset, count), or none with offset -1
        std::int32_t offset, count;
        int resets;
        // The fixture starts out saved, so true also means no saved_changed is expected, and false
        // means exactly one.
        bool saved_after;
        std::vector<std::pair<std::int32_t, std::uint8_t>> bytes_after;
    };
    // Offsets run from 0 to 299. A change that reaches past the end is cut, not refused: a fill of
    // 10 bytes at 298 stores 2, at 298 and 299, and the signal carries the cut count. A change
    // that stores nothing sends no signal and leaves the image saved.
    const Case cases[] = {
        {"one byte",
         [](ImageModel& m) { return m.set_byte(5, 0xAB); },
         1,
         5,
         1,
         0,
         false,
         {{5, 0xAB}, {4, 0x11}, {6, 0x11}}},
        {"a byte past the end",
         [](ImageModel& m) { return m.set_byte(300, 0xAB); },
         0,
         -1,
         0,
         0,
         true,
         {{299, 0x11}}},
        {"a negative offset",
         [](ImageModel& m) { return m.set_byte(-1, 0xAB); },
         0,
         -1,
         0,
         0,
         true,
         {{0, 0x11}}},
        {"a fill inside",
         [](ImageModel& m) { return m.fill(10, 4, 0x00); },
         4,
         10,
         4,
         0,
         false,
         {{9, 0x11}, {10, 0x00}, {13, 0x00}, {14, 0x11}}},
        {"a fill cut at the end",
         [](ImageModel& m) { return m.fill(298, 10, 0x22); },
         2,
         298,
         2,
         0,
         false,
         {{297, 0x11}, {298, 0x22}, {299, 0x22}}},
        {"an empty fill",
         [](ImageModel& m) { return m.fill(10, 0, 0x22); },
         0,
         -1,
         0,
         0,
         true,
         {{10, 0x11}}},
        {"a paste cut at the end",
         [](ImageModel& m) {
             return m.write(299, {0xC3, 0x00, 0xE0});
         },
         1,
         299,
         1,
         0,
         false,
         {{298, 0x11}, {299, 0xC3}}},
        {"a load",
         [](ImageModel& m) {
             // A load swaps the whole image, so the views get one reset and no contents_changed,
             // and the image still counts as saved.
             const std::vector<std::uint8_t> bytes(16, 0x5A);
             return m.replace(bytes.data(), 16, DataExtent::whole(16)) ? 16 : 0;
         },
         16,
         -1,
         0,
         1,
         true,
         {{0, 0x5A}, {15, 0x5A}}},
        {"a load the buffer refuses",
         [](ImageModel& m) { return m.replace(nullptr, 70000, DataExtent::whole(70000)) ? 1 : 0; },
         0,
         -1,
         0,
         0,
         true,
         {{0, 0x11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f;
        // Made after the fixture and before the change, so the spies count only what the change
        // itself sends.
        QSignalSpy changed(&f.model, &ImageModel::contents_changed);
        QSignalSpy reset(&f.model, &ImageModel::reset);
        QSignalSpy saved(&f.model, &ImageModel::saved_changed);
        EXPECT_EQ(c.change(f.model), c.stored);
        if (c.offset < 0) {
            EXPECT_EQ(changed.count(), 0);
        } else {
            // Asserted, not just expected, because at(0) below needs a recorded signal to index.
            ASSERT_EQ(changed.count(), 1);
            EXPECT_EQ(changed.at(0).at(0).toInt(), c.offset);
            EXPECT_EQ(changed.at(0).at(1).toInt(), c.count);
        }
        EXPECT_EQ(reset.count(), c.resets);
        EXPECT_EQ(f.model.saved(), c.saved_after);
        // saved_changed only when the state changed.
        EXPECT_EQ(saved.count(), c.saved_after ? 0 : 1);
        for (const auto& [offset, value] : c.bytes_after) {
            EXPECT_EQ(f.model.byte_at(offset), value) << "offset " << offset;
        }
    }
}

TEST(ImageModel, AnEditCountsAsDataAndASecondOneSignalsNoNewState) {
    ModelFixture f;
    std::vector<bool> filled(300, false);
    // Only 200 to 215 count as data at first, so offset 3 joins the extent through the edit alone.
    for (int k = 200; k < 216; ++k) {
        filled[static_cast<std::size_t>(k)] = true;
    }
    std::vector<std::uint8_t> bytes(300, 0xFF);
    ASSERT_TRUE(f.model.replace(bytes.data(), 300, DataExtent::of(filled)));
    QSignalSpy saved(&f.model, &ImageModel::saved_changed);
    f.model.set_byte(3, 0x01);
    f.model.set_byte(4, 0x02);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_TRUE(f.model.extent().holds(3));
    EXPECT_TRUE(f.model.unsaved_edits());
    // A save: saved again, once.
    f.model.set_saved(true);
    // The repeat must stay silent: the total of 2 is one signal for the first edit and one for the
    // first save.
    f.model.set_saved(true);
    EXPECT_EQ(saved.count(), 2);
}

TEST(ImageModel, AReadBehindTheModelResetsTheViews) {
    ModelFixture f;
    QSignalSpy reset(&f.model, &ImageModel::reset);
    QSignalSpy saved(&f.model, &ImageModel::saved_changed);
    const std::vector<std::uint8_t> read(8192, 0x33);
    // The bytes go straight into the buffer, and image_replaced follows, so a view that reads on
    // the reset finds them. Unlike a load through replace, this path is expected to send
    // saved_changed, once, with true.
    f.buffer.replace_image(read.data(), 8192);
    f.model.image_replaced();
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_TRUE(saved.at(0).at(0).toBool());
    EXPECT_EQ(f.model.size(), 8192);
    EXPECT_EQ(f.model.byte_at(8191), 0x33);
    // Nothing is read past the image or outside the block.
    EXPECT_EQ(f.model.byte_at(8192), 0);
    // Ten bytes are asked for, but the image ends at 8191, so only 8190 and 8191 come back.
    EXPECT_TRUE(f.model.bytes(8190, 10) == std::vector<std::uint8_t>({0x33, 0x33}));
}

TEST(ImageModel, NoImageHoldsNoByte) {
    // Neither allocated nor filled, so even offset 0 is outside the image.
    ImageBuffer buffer;
    ImageModel model(buffer);
    EXPECT_FALSE(model.holds(0));
    EXPECT_EQ(model.set_byte(0, 1), 0);
    EXPECT_TRUE(model.bytes(0, 4).empty());
}

} // namespace
} // namespace tarvello
