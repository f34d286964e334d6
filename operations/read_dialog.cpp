#include "operations/read_dialog.h"

#include "operations/chip_operations.h"
#include "operations/dialog_checks.h"
#include "operations/dialog_fields.h"
#include "operations/progress_window.h"
#include "shell/main_window.h"
#include "shell/tarvello_app.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

namespace tarvello {

TForm3::TForm3(TarvelloApp& app)
    : FormWindow(QStringLiteral("READ"), 214, 115, BorderIcons::none, arial_font(13, true)),
      app_(app) {
    Label1 = make_label(this, QStringLiteral("Start Address EPROM: "), 6, 16, 143, 19);
    Label2 = make_label(this, QStringLiteral("Number of BYTES:"), 6, 46, 119, 19);
    Edit1 = make_number_field(this, 154, 12, QStringLiteral("0"));
    Edit2 = make_number_field(this, 154, 42, QStringLiteral("8192"));
    BitBtn1 = make_kind_button(this, ButtonKind::ok, QStringLiteral("&OK"), 13, 74, 73, 33);
    BitBtn2 =
        make_kind_button(this, ButtonKind::cancel, QStringLiteral("&Cancel"), 129, 74, 73, 33);

    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });

    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, Edit1);
    setTabOrder(Edit1, Edit2);
}

void TForm3::FormShow() {
    Edit1->setText(QStringLiteral("0"));
    Edit2->setText(QString::number(app_.programmer.eprom_type * 8192));
    // The first control of the tab order has the focus when the dialog opens.
    BitBtn1->setFocus();
    app_.Form1->setEnabled(false);
}

void TForm3::FormHide() {
    app_.Form1->setEnabled(true);
}

void TForm3::Edit1Change() {
    keep_digits(Edit1);
}

void TForm3::Edit2Change() {
    keep_digits(Edit2);
}

void TForm3::BitBtn2Click() {
    setVisible(false);
}

void TForm3::BitBtn1Click() {
    if (app_.busy()) {
        return;
    }
    app_.message_return = 0;
    const std::int32_t start = field_number(Edit1);
    const std::int32_t count = field_number(Edit2);
    if (const auto error = check_read_fields(start, count, app_.programmer.eprom_type)) {
        // The dialog stays open; the message hands the focus back to the
        // field at fault when the user closes it.
        app_.show_message(QStringLiteral("READ EPROM"), QString::fromStdString(error->text),
                          error->code);
        return;
    }
    lees_eprom();
}

void TForm3::lees_eprom() {
    const std::int32_t start = field_number(Edit1);
    const std::int32_t count = field_number(Edit2);
    setVisible(false);
    // Only ever run on fields that pass the checks: the read must stay
    // inside the chip and inside the 64 KB image.
    const bool valid = !check_read_fields(start, count, app_.programmer.eprom_type).has_value();

    std::string failure;
    if (app_.image.data_buffer != nullptr && valid) {
        // Read into a scratch block and adopt it only when the port held
        // up, so a failing port never replaces the image with noise. The
        // failure is taken before the board reset: only the read decides
        // whether the bytes are good.
        const auto read = [&](ProgressSink& sink) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
            read_chip(app_.programmer, start, count, bytes.data(), sink);
            failure = port_failure(app_);
            if (failure.empty()) {
                // data_size = count, data_loaded and data_saved true: a
                // freshly read image counts as saved.
                app_.image.replace_image(bytes.data(), count);
                app_.Form1->show_data_status(QStringLiteral("Data loaded"), colour_green);
                app_.Form1->enable_after_image(true);
                app_.Form1->Label10->setText(QString::number(count));
            }
        };
        run_chip_operation(app_, QStringLiteral("READ EPROM"), QStringLiteral("reading"),
                           Hourglass::after_window, read);
    } else {
        app_.programmer.reset_programmer();
    }
    app_.page_number = 0;
    app_.Form1->set_pagina();
    if (!failure.empty()) {
        app_.message_return = 0;
        app_.show_message(QStringLiteral("READ EPROM"), port_failure_text(failure), 0);
    }
}

} // namespace tarvello
