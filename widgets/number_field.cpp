#include "widgets/number_field.h"

#include "widgets/number_text.h"
#include "widgets/ui_style.h"

#include <QLineEdit>
#include <QVariant>

#include <algorithm>

namespace tarvello {

namespace {

constexpr int decimal_width = 47;
// Where the field's right edge stays when it widens to the left for hex.
const char* const right_edge = "tarvello_right_edge";
// The width it has for decimal digits.
const char* const decimal_size = "tarvello_decimal_width";

} // namespace

QLineEdit* make_number_field(QWidget* parent, int x, int y, const QString& text) {
    auto* field = new QLineEdit(text, parent);
    field->setGeometry(x, y, decimal_width, 24);
    field->setMaxLength(number_text_max_length);
    field->setProperty(right_edge, x + decimal_width);
    return field;
}

void keep_digits(QLineEdit* field) {
    keep_filtered(field, [](const QString& text) {
        return QString::fromStdString(at_most_five_digits(digits_only(text.toStdString())));
    });
    // Five decimal digits fit the field as it is; a hex prefix widens it to
    // hold "0x1FFFF", to the left in the dialogs made here (their labels
    // end well before the fields), to the right in others.
    if (!field->property(decimal_size).isValid()) {
        field->setProperty(decimal_size, field->width());
    }
    const int narrow = field->property(decimal_size).toInt();
    const bool hex = has_hex_prefix(field->text().toStdString());
    const int width =
        hex ? std::max(narrow,
                       field->fontMetrics().horizontalAdvance(QStringLiteral("0x1FFFF")) + 12)
            : narrow;
    if (field->width() != width) {
        const int right = field->property(right_edge).toInt();
        const int x = right > 0 ? right - width : field->x();
        field->setGeometry(x, field->y(), width, field->height());
    }
}

std::int32_t field_number(const QLineEdit* field) {
    return text_to_number(field->text().toStdString());
}

} // namespace tarvello
