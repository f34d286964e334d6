#include "widgets/number_field.h"

#include "widgets/number_text.h"
#include "widgets/ui_style.h"

#include <QLineEdit>

namespace tarvello {

QLineEdit* make_number_field(QWidget* parent, int x, int y, const QString& text) {
    auto* field = new QLineEdit(text, parent);
    field->setGeometry(x, y, 47, 24);
    field->setMaxLength(5);
    return field;
}

void keep_digits(QLineEdit* field) {
    keep_filtered(field, [](const QString& text) {
        return QString::fromStdString(digits_only(text.toStdString()));
    });
}

std::int32_t field_number(const QLineEdit* field) {
    return text_to_number(field->text().toStdString());
}

} // namespace tarvello
