#include "tests/ui_common/ui_helpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvello::testing {

void type_text(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(widget, static_cast<char>(ch.unicode()));
        } else {
            // QTest knows key codes only for ASCII.
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), {});
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), {});
        }
    }
}

void type_into(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

void press_key_in(QWidget* window, int key) {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    // The activation's focus change is delivered with the events after it.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (QApplication::activeWindow() != window) {
        // The offscreen platform keeps a dialog that was hidden and shown
        // again as its focus window, so it sends no activation for it.
        QApplication::setActiveWindow(window);
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || focus->window() != window) {
        ADD_FAILURE() << "no widget of " << window->windowTitle().toStdString()
                      << " has the keyboard focus";
        return;
    }
    QTest::keyClick(focus, static_cast<Qt::Key>(key));
}

} // namespace tarvello::testing
