#pragma once

#include "tests/test_pattern.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

class QLineEdit;
class QWidget;

namespace tarvello::testing {

// Types `text` into `widget` key by key, characters beyond ASCII included
// (they come as the text of a key without a code, as a compose key gives).
void type_text(QWidget* widget, const QString& text);

// Replaces a field's text as a user would: focus, select all, delete, type.
void type_into(QLineEdit* field, const QString& text);

// Presses `key` where a user's keyboard sends it: to the focused widget of
// `window`, which is made the active window first (a window manager does
// that when the window before it closes; the offscreen platform leaves it
// to the program). A window without a focused widget fails the test.
void press_key_in(QWidget* window, int key);

} // namespace tarvello::testing

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
