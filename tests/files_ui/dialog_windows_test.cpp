// What the window manager is told about each dialog: whose dialog it is
// (so it stays above the main window) and which title-bar buttons it has.

#include "tests/files_ui/files_rig.h"

#include "editor/find_dialog.h"
#include "operations/progress_window.h"
#include "operations/read_dialog.h"
#include "operations/type_dialog.h"
#include "operations/write_dialog.h"
#include "shell/about_box.h"
#include "shell/message_dialog.h"
#include "shell/quit_dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <QtGui/qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

namespace tarvello::testing {
namespace {

TEST(DialogWindows, OwnedByTheMainWindowWithOnlyTheirOwnTitleBarButtons) {
    FilesRig rig(true);
    TarvelloApp& app = *rig.app;
    struct Case {
        const char* name;
        DialogBase* window;
        bool close_box;
    };
    const Case cases[] = {
        {"type", app.type_dialog.get(), false},   {"read", app.read_dialog.get(), false},
        {"write", app.write_dialog.get(), false}, {"About box", app.about_box.get(), true},
        {"quit", app.quit_dialog.get(), true},    {"message", app.message_dialog.get(), false},
        {"find", app.find_dialog.get(), false},   {"progress", app.progress_window.get(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.window->windowHandle(), nullptr);
        EXPECT_EQ(c.window->windowHandle()->transientParent(), app.main_window->windowHandle());
        // Still a window of its own: disabling the main window leaves it usable.
        EXPECT_EQ(c.window->parentWidget(), nullptr);
        const Qt::WindowFlags flags = c.window->windowFlags();
        const Qt::WindowFlags expected =
            Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
            (c.close_box ? Qt::WindowCloseButtonHint : Qt::WindowFlags());
        // Qt adds the window menu, which holds the close command, to a close
        // box; a window without a close box must not have that menu either.
        const Qt::WindowFlags menu =
            c.close_box ? Qt::WindowFlags(Qt::WindowSystemMenuHint) : Qt::WindowFlags();
        EXPECT_EQ(flags & ~menu, expected);
    }
}

TEST(DialogWindows, AClickOnTheGreyedMainWindowHandsTheKeyboardBackToTheDialog) {
    // The window manager activates the main window when its title bar is
    // clicked; the keys must still reach the dialog that waits for them.
    FilesRig rig(true);
    rig.load(rig.write_file("chip.dat", pattern(512)));
    MainWindow& main = rig.main_window();
    struct Case {
        const char* name;
        std::function<void()> open;
        QWidget* window;
    };
    const Case cases[] = {
        {"read", [&] { main.read_command(); }, rig.app->read_dialog.get()},
        {"write", [&] { main.write_command(); }, rig.app->write_dialog.get()},
        {"type", [&] { main.type_command(); }, rig.app->type_dialog.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        FilesRig::settle();
        ASSERT_TRUE(c.window->isVisible());
        ASSERT_FALSE(main.isEnabled());
        // What the window manager does on the click: it makes the main
        // window the active one, whatever the program thinks of that.
        QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
            main.windowHandle(), Qt::ActiveWindowFocusReason);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return QApplication::activeWindow() == c.window; }, 1000));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->window(), c.window);
        // Escape there is the dialog's Cancel.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        FilesRig::settle();
        EXPECT_FALSE(c.window->isVisible());
        EXPECT_TRUE(main.isEnabled());
    }
    // An enabled main window keeps its activation.
    main.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
    FilesRig::settle();
    EXPECT_EQ(QApplication::activeWindow(), &main);
}

TEST(DialogWindows, WideEnoughForTheirCaptions) {
    FilesRig rig(true);
    rig.load(rig.write_file("chip.dat", pattern(512)));
    MainWindow& main = rig.main_window();
    TypeDialog& type = *rig.app->type_dialog;
    main.type_button->click();
    ASSERT_TRUE(type.isVisible());
    // The window is as wide as the wider of its design, 8 pixels left and 9
    // right of the group (174 for two columns of chips), and its caption;
    // the controls move along by half of what it grew.
    const int design_width = 8 + type.type_group->width() + 9;
    const int caption_width = QFontMetrics(type.font()).horizontalAdvance(type.windowTitle()) +
                              DialogBase::title_bar_allowance;
    EXPECT_EQ(type.width(), std::max(design_width, caption_width));
    const int shift = (type.width() - design_width) / 2;
    EXPECT_EQ(type.type_group->x(), 8 + shift);
    EXPECT_EQ(type.ok_button->x(), 8 + shift);
    EXPECT_EQ(type.cancel_button->x(), 90 + shift);
    type.cancel_button->click();

    // Captions set while the window is up, and the shorter ones, fit too.
    main.write_button->click();
    EXPECT_EQ(rig.app->write_dialog->width(), 212);
    rig.app->write_dialog->cancel_button->click();
    rig.app->show_message(QStringLiteral("A CAPTION LONGER THAN THE WINDOW"), QStringLiteral("x"));
    MessageDialog& message = *rig.app->message_dialog;
    EXPECT_GE(message.width(), message.caption_fit_width());
    EXPECT_LE(message.ok_button->geometry().right(), message.width());
    message.setWindowTitle(QStringLiteral("AN EVEN LONGER CAPTION THAN THE ONE BEFORE IT"));
    EXPECT_GE(message.width(), message.caption_fit_width());
}

} // namespace
} // namespace tarvello::testing
