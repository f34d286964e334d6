#include "shell/message_dialog.h"

#include "widgets/ui_style.h"

#include "editor/find_dialog.h"
#include "operations/read_dialog.h"
#include "operations/write_dialog.h"
#include "shell/main_window.h"
#include "shell/tarvello_app.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace tarvello {

MessageDialog::MessageDialog(TarvelloApp& app)
    : DialogBase(app.main_window.get(), QStringLiteral("Dialog"), 253, 124, BorderIcons::none,
                 arial_font(14, true)),
      app_(app) {
    bevel = new QFrame(this);
    bevel->setGeometry(6, 10, 239, 65);
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    warning_image = new QLabel(this);
    warning_image->setGeometry(18, 25, 31, 37);
    warning_image->setPixmap(QPixmap(QStringLiteral(":/icons/warning.png")));
    warning_image->setScaledContents(true);
    warning_image->setAccessibleName(QStringLiteral("Warning"));
    text_label = make_label(this, QStringLiteral("start address eprom invalid"), 54, 34);
    text_label->setFont(arial_font(13, true));
    ok_button = make_kind_button(this, ButtonKind::ok, QStringLiteral("&OK"), 95, 84, 55, 32);
    set_default_button(ok_button);
    // Escape gives the only answer there is.
    set_escape_button(ok_button);
    ok_button->setFont(arial_font(15, true));
    connect(ok_button, &QPushButton::clicked, this, &MessageDialog::ok_command);
}

void MessageDialog::set_text(const QString& text) {
    text_label->setText(text);
    text_label->adjustSize();
    fit_caption();
}

void MessageDialog::fit_caption() {
    // A long reason (a file error names its cause) must not run off the
    // window, nor a long caption off its title bar: widen the window to fit,
    // and make it taller for a text of several lines (the checksums).
    const int needed = text_label->x() + text_label->width() + 20;
    const int width = std::max({253, needed, caption_fit_width()});
    // One line fits the designed bevel, 24 pixels below its top edge.
    const int bevel_height = std::max(65, text_label->y() - 10 + text_label->height() + 15);
    const int height = bevel_height + 59;
    if (width != this->width() || height != this->height()) {
        setFixedSize(width, height);
        bevel->setGeometry(6, 10, width - 14, bevel_height);
        // Keep OK where it was designed (95, a little left of the middle)
        // and shift it by half of what the window grew.
        ok_button->move(95 + (width - 253) / 2, bevel_height + 19);
        center_on_screen(this);
    }
}

QLineEdit* MessageDialog::field_of_code() const {
    switch (app_.focus_return) {
    case FocusField::read_start:
        return app_.read_dialog->start_field;
    case FocusField::read_count:
        return app_.read_dialog->count_field;
    case FocusField::chip_start:
        return app_.write_dialog->start_field;
    case FocusField::byte_count:
        return app_.write_dialog->count_field;
    case FocusField::data_start:
        return app_.write_dialog->offset_field;
    case FocusField::find_address:
        return app_.find_dialog->address_field;
    case FocusField::none:
        break;
    }
    return nullptr;
}

void MessageDialog::on_show() {
    // The dialog that raised the message is the one holding the field.
    if (QLineEdit* field = field_of_code()) {
        field->window()->setEnabled(false);
    }
    ok_button->setFocus();
}

void MessageDialog::on_hide() {
    if (QLineEdit* field = field_of_code()) {
        field->window()->setEnabled(true);
    }
}

void MessageDialog::ok_command() {
    setVisible(false);
    if (QLineEdit* field = field_of_code()) {
        field->window()->activateWindow();
        field->setFocus();
        // Selected, so the next digit typed replaces the wrong entry instead
        // of being refused by the field's length limit.
        field->selectAll();
    }
}

} // namespace tarvello
