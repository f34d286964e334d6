#include "operations/type_dialog.h"

#include "widgets/latin1_text.h"
#include "widgets/ui_style.h"

#include "operations/operation_host.h"
#include "protocol/programmer.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>

#include <algorithm>
#include <iterator>

namespace tarvello {

namespace {

// The buttons stand in columns of two, filled top to bottom and left to
// right in table order: smallest chip top left.
constexpr int rows_per_column = 2;
constexpr int column_step = 80;
constexpr int row_step = 24;

// The widths the first buttons have always had; a further one gets the
// widest of them.
constexpr int first_widths[] = {57, 63, 61, 61};

constexpr int button_width(std::size_t index) {
    return index < std::size(first_widths)
               ? first_widths[index]
               : *std::max_element(std::begin(first_widths), std::end(first_widths));
}

constexpr QRect button_place(std::size_t index) {
    const int column = static_cast<int>(index) / rows_per_column;
    const int row = static_cast<int>(index) % rows_per_column;
    return {8 + column * column_step, 24 + row * row_step, button_width(index), 17};
}

// The group ends 8 pixels right of its rightmost button and the dialog 9
// right of the group: 157 and 174 for the four chips in two columns.
constexpr int group_width = [] {
    int right = 0;
    for (std::size_t i = 0; i < chip_table.size(); ++i) {
        right = std::max(right, button_place(i).x() + button_place(i).width());
    }
    return right + 8;
}();
constexpr int dialog_width = 8 + group_width + 9;

} // namespace

TypeDialog::TypeDialog(OperationHost& host)
    : DialogBase(host.main_window(), QStringLiteral("Type Selection"), dialog_width, 138,
                 BorderIcons::none, arial_font(13, true)),
      host_(host) {
    type_group = new QGroupBox(QStringLiteral("Type"), this);
    type_group->setGeometry(8, 10, group_width, 73);
    // Buttons sharing a parent exclude each other.
    for (std::size_t i = 0; i < chip_table.size(); ++i) {
        auto* button = new QRadioButton(latin1_text(chip_table[i].name), type_group);
        button->setGeometry(button_place(i));
        type_buttons.push_back(button);
    }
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

    for (std::size_t i = 1; i < type_buttons.size(); ++i) {
        setTabOrder(type_buttons[i - 1], type_buttons[i]);
    }
    setTabOrder(type_buttons.back(), ok_button);
    setTabOrder(ok_button, cancel_button);
}

QRadioButton* TypeDialog::button_of(ChipType type) const {
    for (std::size_t i = 0; i < chip_table.size(); ++i) {
        if (chip_table[i].type == type) {
            return type_buttons[i];
        }
    }
    return type_buttons.front();
}

void TypeDialog::on_show() {
    // The group box comes first in the tab order: the focus starts on the
    // button of the current type.
    for (QRadioButton* button : type_buttons) {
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
    for (std::size_t i = 0; i < type_buttons.size(); ++i) {
        if (type_buttons[i]->isChecked()) {
            host_.chip_type_chosen(chip_table[i].type);
        }
    }
    // The part of the image that fits the chip, and so its checksum, moved.
    host_.show_image_checksums();
}

void TypeDialog::check_current_type() {
    button_of(host_.programmer().chip_type)->setChecked(true);
}

void TypeDialog::cancel_command() {
    check_current_type();
    setVisible(false);
}

} // namespace tarvello
