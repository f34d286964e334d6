/*
 * Makes the dialogs' number fields, strips unwanted characters from their text and turns it into a
 * number.
 */
#include "operations/dialog_fields.h"

#include "operations/number_fields.h"

#include <QLineEdit>

namespace tarvello {

QLineEdit* make_number_field(QWidget* parent, int x, int y, const QString& text) {
    auto* field = new QLineEdit(text, parent);
    field->setGeometry(x, y, 47, 24);
    field->setMaxLength(5);
    return field;
}

void keep_digits(QLineEdit* field) {
    const QString digits = QString::fromStdString(digits_only(field->text().toStdString()));
    // Setting the text moves the cursor to the end and clears the undo history, so unchanged text
    // is left alone.
    if (digits != field->text()) {
        field->setText(digits);
    }
}

std::int32_t field_number(const QLineEdit* field) {
    return text_to_number(field->text().toStdString());
}

} // namespace tarvello
