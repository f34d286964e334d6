#pragma once

#include <QString>

#include <cstdint>

class QLineEdit;
class QWidget;

namespace tarvello {

// The number fields of the read, write/compare and find dialogs: decimal,
// or hex after a "$" or "0x" prefix (number_text.h).

// An edit of 47 x 24 pixels that takes a number of up to five digits.
QLineEdit* make_number_field(QWidget* parent, int x, int y, const QString& text);

// The change handler's work: keeps the field to decimal digits, or to a
// hex prefix and hex digits, and widens it while it holds hex. Writing
// back an equal text does nothing, which ends the chain of change events
// that the write-back starts.
void keep_digits(QLineEdit* field);

// The field's number; -1 for an empty field, which fails every check.
std::int32_t field_number(const QLineEdit* field);

} // namespace tarvello
