#include "editor/find_dialog.h"

#include "widgets/ui_style.h"

#include "editor/string_grid.h"
#include "operations/dialog_fields.h"
#include "shell/main_window.h"
#include "shell/tarvello_app.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvello {

FindDialog::FindDialog(TarvelloApp& app)
    : DialogBase(app.main_window.get(), QStringLiteral("Find"), 181, 95, BorderIcons::none,
                 arial_font(13, true)),
      app_(app) {
    address_label = make_label(this, QStringLiteral("Find address: "), 12, 22);
    address_field = new QLineEdit(QStringLiteral("0"), this);
    address_field->setGeometry(112, 18, 45, 24);
    address_field->setMaxLength(5);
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
    app_.main_window->setEnabled(false);
    address_field->setFocus();
}

void FindDialog::on_hide() {
    app_.main_window->setEnabled(true);
}

void FindDialog::address_field_changed() {
    keep_digits(address_field);
}

void FindDialog::ok_command() {
    const QString text = address_field->text();
    const std::int32_t address = text.isEmpty() ? -1 : text.toInt();
    if (address < 0 || address >= app_.image.data_size) {
        app_.show_message(QStringLiteral("FIND"), QStringLiteral("Invalid address"),
                          FocusField::find_address);
        return;
    }
    app_.page_number = address / 256;
    MainWindow& main = *app_.main_window;
    main.show_page();
    // The found byte is selected in both grids, and the hex grid takes the
    // keyboard, so Enter edits that byte.
    const int col = address % 16;
    const int row = address % 256 / 16;
    main.ascii_grid->setSelection(col, row);
    main.hex_grid->setSelection(col, row);
    setVisible(false);
    main.return_keyboard_to(main.hex_grid);
}

void FindDialog::cancel_command() {
    setVisible(false);
}

} // namespace tarvello
