#include "operations/write_dialog.h"

#include "operations/chip_operations.h"
#include "operations/dialog_checks.h"
#include "operations/dialog_fields.h"
#include "operations/progress_window.h"
#include "shell/main_window.h"
#include "shell/tarvello_app.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <string>

namespace tarvello {

namespace {

QString mode_caption(bool compare_mode) {
    return compare_mode ? QStringLiteral("COMPARE") : QStringLiteral("WRITE");
}

} // namespace

TForm4::TForm4(TarvelloApp& app)
    : FormWindow(QStringLiteral("Write"), 212, 144, BorderIcons::none, arial_font(13, true)),
      app_(app) {
    Label1 = make_label(this, QStringLiteral("Start Address EPROM:"), 6, 16, 141, 16);
    Label2 = make_label(this, QStringLiteral("Number of BYTES:"), 6, 46, 119, 16);
    Label3 = make_label(this, QStringLiteral("Start Address DATA:"), 6, 76, 129, 16);
    Edit1 = make_number_field(this, 154, 12, QStringLiteral("0"));
    Edit2 = make_number_field(this, 154, 42, QStringLiteral("8192"));
    Edit3 = make_number_field(this, 154, 72, QStringLiteral("0"));
    BitBtn1 = make_kind_button(this, ButtonKind::ok, QStringLiteral("&OK"), 14, 106, 73, 33);
    BitBtn2 =
        make_kind_button(this, ButtonKind::cancel, QStringLiteral("&Cancel"), 118, 106, 73, 33);

    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(); });
    connect(Edit3, &QLineEdit::textChanged, this, [this] { Edit3Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });

    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
}

void TForm4::FormShow() {
    setWindowTitle(mode_caption(app_.compare_mode));
    const std::int32_t size = app_.programmer.eprom_type * 8192;
    Edit1->setText(QStringLiteral("0"));
    Edit2->setText(QString::number(std::min(size, app_.image.data_size)));
    Edit3->setText(QStringLiteral("0"));
    // The first control of the tab order has the focus when the dialog opens.
    BitBtn1->setFocus();
    app_.Form1->setEnabled(false);
}

void TForm4::FormHide() {
    app_.Form1->setEnabled(true);
}

void TForm4::Edit1Change() {
    keep_digits(Edit1);
}

void TForm4::Edit2Change() {
    keep_digits(Edit2);
}

void TForm4::Edit3Change() {
    keep_digits(Edit3);
}

void TForm4::BitBtn2Click() {
    setVisible(false);
}

void TForm4::BitBtn1Click() {
    if (app_.busy()) {
        return;
    }
    app_.message_return = 0;
    const std::int32_t data_start = field_number(Edit3);
    const std::int32_t count = field_number(Edit2);
    const std::int32_t chip_start = field_number(Edit1);
    if (const auto error = check_write_fields(chip_start, count, data_start,
                                              app_.programmer.eprom_type, app_.image.data_size)) {
        // The dialog stays open; the message hands the focus back to the
        // field at fault when the user closes it.
        app_.show_message(mode_caption(app_.compare_mode), QString::fromStdString(error->text),
                          error->code);
        return;
    }
    setVisible(false);
    if (app_.compare_mode) {
        compare_eprom();
    } else {
        program_eprom();
    }
}

bool TForm4::prepare_range(Range& range) {
    range.data_start = field_number(Edit3);
    range.count = field_number(Edit2);
    range.chip_start = field_number(Edit1);
    const bool valid = !check_write_fields(range.chip_start, range.count, range.data_start,
                                           app_.programmer.eprom_type, app_.image.data_size)
                            .has_value();
    // The result message hands the focus to no dialog.
    app_.message_return = 0;
    return app_.image.data_buffer != nullptr && valid;
}

void TForm4::program_eprom() {
    Range range;
    if (!prepare_range(range)) {
        return;
    }
    WriteOutcome outcome = WriteOutcome::success;
    const std::string failure =
        run_chip_operation(app_, QStringLiteral("WRITE"), QStringLiteral("writing"),
                           Hourglass::before_window, [&](ProgressSink& sink) {
                               outcome =
                                   write_chip(app_.programmer, range.chip_start, range.count,
                                              app_.image.data_buffer + range.data_start, sink);
                           });
    const QString caption = QStringLiteral("WRITE");
    if (!failure.empty()) {
        app_.show_message(caption, port_failure_text(failure), 0);
    } else if (outcome == WriteOutcome::write_error) {
        app_.show_message(caption, QStringLiteral("Write error"), 0);
    } else {
        app_.show_message(caption, QStringLiteral("Writing successful!"), 0);
    }
}

void TForm4::compare_eprom() {
    Range range;
    if (!prepare_range(range)) {
        return;
    }
    CompareOutcome outcome = CompareOutcome::equal;
    const std::string failure =
        run_chip_operation(app_, QStringLiteral("COMPARE"), QStringLiteral("comparing"),
                           Hourglass::before_window, [&](ProgressSink& sink) {
                               outcome =
                                   compare_chip(app_.programmer, range.chip_start, range.count,
                                                app_.image.data_buffer + range.data_start, sink);
                           });
    const QString caption = QStringLiteral("COMPARE");
    if (!failure.empty()) {
        app_.show_message(caption, port_failure_text(failure), 0);
    } else if (outcome == CompareOutcome::not_equal) {
        app_.show_message(caption, QStringLiteral("DATA is not equal!"), 0);
    } else {
        app_.show_message(caption, QStringLiteral("DATA is equal!"), 0);
    }
}

} // namespace tarvello
