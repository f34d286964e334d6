#include "editor/find_dialog.h"

#include "operations/dialog_fields.h"
#include "shell/main_window.h"
#include "shell/tarvello_app.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvello {

TForm5::TForm5(TarvelloApp& app)
    : FormWindow(QStringLiteral("Find"), 181, 95, BorderIcons::none, arial_font(13, true)),
      app_(app) {
    Label1 = make_label(this, QStringLiteral("Find address: "), 12, 22);
    Edit1 = new QLineEdit(QStringLiteral("0"), this);
    Edit1->setGeometry(112, 18, 45, 24);
    Edit1->setMaxLength(5);
    Edit1->setAccessibleName(QStringLiteral("Find address"));
    BitBtn1 = make_kind_button(this, ButtonKind::ok, QStringLiteral("OK"), 14, 52, 71, 33);
    BitBtn2 = make_kind_button(this, ButtonKind::cancel, QStringLiteral("Cancel"), 96, 52, 71, 33);
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TForm5::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm5::BitBtn2Click);
}

void TForm5::FormShow() {
    app_.Form1->setEnabled(false);
    Edit1->setFocus();
}

void TForm5::FormHide() {
    app_.Form1->setEnabled(true);
}

void TForm5::Edit1Change() {
    keep_digits(Edit1);
}

void TForm5::BitBtn1Click() {
    const QString text = Edit1->text();
    const std::int32_t address = text.isEmpty() ? -1 : text.toInt();
    if (address < 0 || address >= app_.image.data_size) {
        app_.show_message(QStringLiteral("FIND"), QStringLiteral("Invalid address"), 6);
        return;
    }
    app_.page_number = address / 256;
    app_.Form1->set_pagina();
    setVisible(false);
}

void TForm5::BitBtn2Click() {
    setVisible(false);
}

} // namespace tarvello
