// Cancel in the progress window, by its button and by Escape, at a known
// address of each operation: the board ends idle, the image and the chip are
// as the message says.
#include "operations/progress_window.h"

#include "shell/main_window.h"
#include "tests/operations_ui/ui_rig.h"
#include "tests/test_pattern.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tarvello::testing {
namespace {

enum class How { button, escape };

struct Case {
    const char* name;
    How how;
    std::int32_t at;
    std::function<void(UiRig&)> run;
    const char* message;
};

const Case cases[] = {
    {"empty test, Escape", How::escape, 3000,
     [](UiRig& rig) { rig.app->main_window->empty_test_command(); },
     "Cancelled at $0BB8\n$0000 to $0BB7 are blank."},
    {"read, button", How::button, 3000,
     [](UiRig& rig) { rig.read(QStringLiteral("0"), QStringLiteral("8000")); },
     "Cancelled at $0BB8\nThe image is unchanged."},
    {"write, Escape", How::escape, 100,
     [](UiRig& rig) {
         rig.write_or_compare(false, QStringLiteral("0"), QStringLiteral("400"),
                              QStringLiteral("0"));
     },
     "Cancelled at $0064\nProgrammed: $0000 to $0063."},
    {"compare, button", How::button, 300,
     [](UiRig& rig) {
         rig.write_or_compare(true, QStringLiteral("0"), QStringLiteral("400"),
                              QStringLiteral("0"));
     },
     "Cancelled at $012C\nFirst difference at $0000: chip $FF, image $00 (300 bytes differ so "
     "far)"},
};

TEST(Cancel, StopsEachOperationWhereTheUserPressedIt) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiRig rig;
        // Every byte 0x00 but none 0xFF, so the compare of a blank chip
        // differs everywhere and a written byte is told from an erased one.
        const std::vector<std::uint8_t> image(400, 0x00);
        rig.load_image(image);
        bool pressed = false;
        rig.watch->at_report = [&] {
            ProgressWindow& window = *rig.app->progress_window;
            if (pressed || window.address_label->text() != QString::number(c.at)) {
                return;
            }
            pressed = true;
            if (c.how == How::button) {
                QTest::mouseClick(window.cancel_button, Qt::LeftButton);
            } else {
                QWidget* focused = QApplication::focusWidget();
                ASSERT_NE(focused, nullptr);
                QTest::keyClick(focused, Qt::Key_Escape);
            }
        };
        c.run(rig);
        EXPECT_TRUE(pressed);
        EXPECT_EQ(rig.message_text().toStdString(), c.message);
        expect_clean_ending(rig);
        // The board is idle: no pulse requested, the chip's outputs off.
        EXPECT_EQ(rig.board->latch_value(6), 0);
        EXPECT_EQ(rig.board->latch_value(4), 3);
        // Nothing read was adopted; the image is the one loaded.
        EXPECT_EQ(rig.app->image.data_size, 400);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), rig.app->image.data_buffer));
        if (std::string(c.name).rfind("write", 0) == 0) {
            for (std::int32_t a = 0; a < 400; ++a) {
                ASSERT_EQ(rig.board->chip_byte(a), a < c.at ? 0x00 : 0xFF) << a;
            }
        }
    }
}

// Before Cancel is pressed the window counts on: the hex address, the bar
// and the time taken follow the reports. The bar and the operation word
// cover both passes of a verified read.
TEST(Cancel, TheWindowShowsTheHexAddressAndTheBar) {
    UiRig rig;
    std::vector<QString> hex_at_5000;
    std::vector<int> bar_at_5000;
    std::vector<QString> word_at_5000;
    rig.watch->at_report = [&] {
        ProgressWindow& window = *rig.app->progress_window;
        // Once per pass: the watch may look more than once at one report.
        if (window.address_label->text() == QStringLiteral("5000") &&
            (bar_at_5000.empty() || bar_at_5000.back() != window.progress_bar->value())) {
            hex_at_5000.push_back(window.hex_address_label->text());
            bar_at_5000.push_back(window.progress_bar->value());
            word_at_5000.push_back(window.operation_label->text());
        }
    };
    rig.read(QStringLiteral("1000"), QStringLiteral("8000"));
    EXPECT_EQ(hex_at_5000,
              (std::vector<QString>{QStringLiteral("$1388"), QStringLiteral("$1388")}));
    EXPECT_EQ(bar_at_5000, (std::vector<int>{4000, 12000}));
    EXPECT_EQ(word_at_5000, (std::vector<QString>{QStringLiteral("reading, pass 1 of 2"),
                                                  QStringLiteral("reading, pass 2 of 2")}));
    EXPECT_EQ(rig.app->progress_window->progress_bar->maximum(), 16000);
    EXPECT_TRUE(rig.app->progress_window->time_label->text().contains(QStringLiteral(" taken")));
}

} // namespace
} // namespace tarvello::testing
