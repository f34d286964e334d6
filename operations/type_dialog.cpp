#include "operations/type_dialog.h"

#include "widgets/ui_style.h"

#include "operations/operation_host.h"
#include "protocol/programmer.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace tarvello {

TypeDialog::TypeDialog(OperationHost& host)
    : DialogBase(host.main_window(), QStringLiteral("Type Selection"), 174, 138, BorderIcons::none,
                 arial_font(13, true)),
      host_(host) {
    type_group = new QGroupBox(QStringLiteral("Type"), this);
    type_group->setGeometry(8, 10, 157, 73);
    auto radio = [this](const char* caption, int x, int y, int w) {
        auto* button = new QRadioButton(QString::fromLatin1(caption), type_group);
        button->setGeometry(x, y, w, 17);
        return button;
    };
    // Buttons sharing a parent exclude each other.
    type_2764_button = radio("2764", 8, 24, 57);
    type_27128_button = radio("27128", 8, 48, 63);
    type_27256_button = radio("27256", 88, 24, 61);
    type_27512_button = radio("27512", 88, 48, 61);
    // The main window has set the type already, the one remembered from
    // the last run.
    check_current_type();

    ok_button = make_kind_button(this, ButtonKind::ok, QStringLiteral("&Ok"), 8, 96, 73, 33);
    set_default_button(ok_button);
    cancel_button =
        make_kind_button(this, ButtonKind::cancel, QStringLiteral("&Cancel"), 90, 96, 73, 33);
    set_escape_button(cancel_button);
    connect(ok_button, &QPushButton::clicked, this, [this] { ok_command(); });
    connect(cancel_button, &QPushButton::clicked, this, [this] { cancel_command(); });

    setTabOrder(type_2764_button, type_27128_button);
    setTabOrder(type_27128_button, type_27256_button);
    setTabOrder(type_27256_button, type_27512_button);
    setTabOrder(type_27512_button, ok_button);
    setTabOrder(ok_button, cancel_button);
}

std::array<QRadioButton*, 4> TypeDialog::buttons() const {
    return {type_2764_button, type_27128_button, type_27256_button, type_27512_button};
}

void TypeDialog::on_show() {
    // The group box comes first in the tab order: the focus starts on the
    // button of the current type.
    for (QRadioButton* button : buttons()) {
        if (button->isChecked()) {
            button->setFocus();
        }
    }
    host_.main_window()->setEnabled(false);
}

void TypeDialog::on_hide() {
    host_.main_window()->setEnabled(true);
}

void TypeDialog::ok_command() {
    setVisible(false);
    const auto radios = buttons();
    for (std::size_t i = 0; i < radios.size(); ++i) {
        if (radios[i]->isChecked()) {
            host_.chip_type_chosen(all_chip_types[i]);
        }
    }
    // The part of the image that fits the chip, and so its checksum, moved.
    host_.show_image_checksums();
}

void TypeDialog::check_current_type() {
    const auto radios = buttons();
    for (std::size_t i = 0; i < radios.size(); ++i) {
        if (all_chip_types[i] == host_.programmer().chip_type) {
            radios[i]->setChecked(true);
        }
    }
}

void TypeDialog::cancel_command() {
    check_current_type();
    setVisible(false);
}

} // namespace tarvello
