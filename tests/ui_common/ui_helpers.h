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

} // namespace tarvello::testing

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
