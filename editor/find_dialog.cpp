/*
 * Asks for an address and has the host show that byte. The host decides which addresses are valid;
 * the dialog reads the field, then either passes on the refusal and stays open, or hides itself.
 * The main window is disabled while the dialog shows and enabled again when it hides.
 */
#include "editor/find_dialog.h"

#include "widgets/ui_style.h"

#include "editor/find_host.h"
#include "widgets/number_field.h"
#include "widgets/number_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvello {

FindDialog::FindDialog(FindHost& host)
    : DialogBase(host.main_window(), QStringLiteral("Find"), 181, 95, BorderIcons::none,
                 arial_font(13, true)),
      host_(host) {
    address_label = make_label(this, QStringLiteral("Find address: "), 12, 22);
    address_field = new QLineEdit(QStringLiteral("0"), this);
    address_field->setGeometry(112, 18, 45, 24);
    address_field->setMaxLength(number_text_max_length);
    address_field->setAccessibleName(QStringLiteral("Find address"));
    ok_button = make_kind_button(this, ButtonKind::ok, QStringLiteral("OK"), 14, 52, 71, 33);
    set_default_button(ok_button);
    cancel_button =
        make_kind_button(this, ButtonKind::cancel, QStringLiteral("Cancel"), 96, 52, 71, 33);
    set_escape_button(cancel_button);
    connect(address_field, &QLineEdit::textChanged, this, [this] { address_field_changed(); });
    connect(ok_button, &QPushButton::clicked, this, &FindDialog::ok_command);
    connect(cancel_button, &QPushButton::clicked, this, &FindDialog::cancel_command);
}

void FindDialog::on_show() {
    host_.main_window()->setEnabled(false);
    address_field->setFocus();
}

void FindDialog::on_hide() {
    // OK and Cancel both end in setVisible(false), so the main window is given back here for
    // either of them.
    host_.main_window()->setEnabled(true);
}

void FindDialog::address_field_changed() {
    keep_digits(address_field);
}

void FindDialog::ok_command() {
    // "$1F00" as the address column shows it, or decimal.
    const std::int32_t address = field_number(address_field);
    // A refusal leaves the dialog open with the typed text in place, ready to be corrected.
    if (const auto refusal = host_.address_refusal(address)) {
        host_.show_find_message(QStringLiteral("FIND"), *refusal);
        return;
    }
    // The found byte is selected in both grids, and the hex grid takes the
    // keyboard, so Enter edits that byte.
    host_.show_found_address(address);
    // Hiding comes before the keyboard is handed over, because a grid in a disabled window cannot
    // take the focus.
    setVisible(false);
    host_.return_keyboard_to_hex_grid();
}

void FindDialog::cancel_command() {
    setVisible(false);
}

} // namespace tarvello
