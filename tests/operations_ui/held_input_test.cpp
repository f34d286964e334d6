// Clicks made while a chip loop runs are held back by the window system and
// must not reach the program once the loop is over.

#include "operations/progress_window.h"
#include "operations/read_dialog.h"
#include "shell/main_window.h"
#include "tests/operations_ui/ui_rig.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <QtGui/qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

namespace tarvello::testing {
namespace {

TEST(HeldInput, ClicksDuringALoopAreDroppedWhenItEnds) {
    UiRig rig(ChipType::eprom_2764);
    MainWindow& main = *rig.app->main_window;
    QWindow* window = main.windowHandle();
    ASSERT_NE(window, nullptr);
    // An impatient user clicks Read while the empty test runs.
    const QPoint inside = main.read_button->mapTo(&main, main.read_button->rect().center());
    bool clicked = false;
    rig.watch->at_report = [&] {
        if (clicked) {
            return;
        }
        clicked = true;
        const QPointF local(inside);
        const QPointF global(main.mapToGlobal(inside));
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
    };
    main.empty_test_command();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(rig.message_text(), QStringLiteral("Eprom is empty!"));
    // Whatever is still queued is delivered now.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.app->read_dialog->isVisible());

    // The same click after the loop is an ordinary click and opens the dialog.
    rig.press_message_ok();
    const QPointF local(inside);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, local, QPointF(main.mapToGlobal(inside)), Qt::LeftButton, Qt::LeftButton,
        QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, local, QPointF(main.mapToGlobal(inside)), Qt::NoButton, Qt::LeftButton,
        QEvent::MouseButtonRelease);
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.app->read_dialog->isVisible());
}

TEST(HeldInput, ACloseRequestDuringALoopIsRefusedAndSaidSo) {
    enum class From { main_close, progress_close, window_manager };
    for (const From from : {From::main_close, From::progress_close, From::window_manager}) {
        SCOPED_TRACE(from == From::main_close       ? "main window closed"
                     : from == From::progress_close ? "progress window closed"
                                                    : "window manager's close request");
        UiRig rig(ChipType::eprom_2764);
        MainWindow& main = *rig.app->main_window;
        ProgressWindow& progress = *rig.app->progress_window;
        QWidget* closed = from == From::progress_close ? static_cast<QWidget*>(&progress) : &main;
        int reports = 0;
        bool refused = from == From::window_manager; // seen by the window staying open
        bool notice_shown = false;
        rig.watch->at_report = [&] {
            ++reports;
            if (reports == 2 && from == From::window_manager) {
                // Delivered by the loop's next pass through the event queue.
                QWindowSystemInterface::handleCloseEvent<
                    QWindowSystemInterface::AsynchronousDelivery>(main.windowHandle());
            } else if (reports == 2) {
                refused = !closed->close();
            }
            if (reports >= 2 && reports < 10) {
                notice_shown = notice_shown || progress.close_refused_label->isVisible();
            }
        };
        EXPECT_FALSE(progress.close_refused_label->isVisible());
        main.empty_test_command();
        EXPECT_TRUE(refused);
        EXPECT_TRUE(notice_shown);
        EXPECT_EQ(progress.close_refused_label->text(),
                  QStringLiteral("Please wait: the chip operation must finish first"));
        EXPECT_LE(progress.close_refused_label->geometry().bottom(), progress.height());
        // The loop ran to its end and the program goes on.
        EXPECT_EQ(rig.message_text(), QStringLiteral("Eprom is empty!"));
        EXPECT_TRUE(main.isVisible());
        EXPECT_NE(rig.app->image.data_buffer, nullptr);
        // The next operation starts without the old notice.
        rig.press_message_ok();
        bool notice_again = false;
        rig.watch->at_report = [&] {
            notice_again = notice_again || progress.close_refused_label->isVisible();
        };
        main.empty_test_command();
        EXPECT_FALSE(notice_again);
    }
}

} // namespace
} // namespace tarvello::testing
