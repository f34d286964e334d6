#include "tests/ui_common/ui_helpers.h"

#include <QLineEdit>
#include <QTest>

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

std::vector<std::uint8_t> pattern(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> v(n);
    std::uint32_t x = seed;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return v;
}

} // namespace tarvello::testing
