// The focus mark on push buttons: plain to see on a picture button.

#include "widgets/focus_frame_style.h"

#include "tests/temp_folder.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvello {
namespace {

int highlight_pixels(QPushButton& button) {
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    button.render(&image);
    const QColor highlight = button.palette().color(QPalette::Active, QPalette::Highlight);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y) == highlight ? 1 : 0;
        }
    }
    return count;
}

TEST(FocusFrame, AFocusedButtonIsFramedInTheSelectionColour) {
    install_focus_frame_style();
    install_focus_frame_style(); // once is enough; a second call changes nothing
    EXPECT_NE(qobject_cast<FocusFrameStyle*>(QApplication::style()), nullptr);

    QWidget window;
    auto* exit = new QPushButton(&window);
    exit->setGeometry(0, 0, 37, 41);
    exit->setFocusPolicy(Qt::TabFocus);
    auto* other = new QPushButton(&window);
    other->setGeometry(40, 0, 37, 41);
    other->setFocusPolicy(Qt::TabFocus);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    const int without = highlight_pixels(*exit);
    exit->setFocus();
    ASSERT_TRUE(exit->hasFocus());
    const int with = highlight_pixels(*exit);
    // A frame two pixels wide around the inside of the button.
    EXPECT_GE(with - without, 2 * (2 * (37 - 8) + 2 * (41 - 8)) - 16);
}

} // namespace
} // namespace tarvello

int main(int argc, char** argv) {
    // Qt makes its runtime folder under /tmp when XDG_RUNTIME_DIR is unset;
    // this keeps it, and anything else Qt writes, in a folder of the test's.
    const tarvello::testing::PrivateHome home;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
