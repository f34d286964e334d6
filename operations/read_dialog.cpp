#include "operations/read_dialog.h"

#include "widgets/latin1_text.h"
#include "widgets/ui_style.h"

#include "image/formats/checksum.h"
#include "image/image_buffer.h"
#include "operations/chip_commands.h"
#include "operations/chip_messages.h"
#include "operations/chip_session.h"
#include "operations/dialog_checks.h"
#include "operations/operation_host.h"
#include "widgets/number_field.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

namespace tarvello {

ReadDialog::ReadDialog(OperationHost& host)
    : DialogBase(host.main_window(), QStringLiteral("READ"), 214, 141, BorderIcons::none,
                 arial_font(13, true)),
      host_(host) {
    start_label = make_label(this, QStringLiteral("Start Address EPROM: "), 6, 16, 143, 19);
    count_label = make_label(this, QStringLiteral("Number of BYTES:"), 6, 46, 119, 19);
    start_field = make_number_field(this, 154, 12, QStringLiteral("0"));
    // Each showing puts the size of the chip in force here; until then the
    // smallest chip's.
    count_field = make_number_field(this, 154, 42, QString::number(chip_table.front().size));
    verify_box = new QCheckBox(QStringLiteral("&Verify (read twice)"), this);
    verify_box->setGeometry(6, 72, 200, 22);
    verify_box->setToolTip(QStringLiteral(
        "Read the range twice and compare: a cell that does not read the same is read again, "
        "and named as unstable if it never does."));
    ok_button = make_kind_button(this, ButtonKind::ok, QStringLiteral("&OK"), 13, 100, 73, 33);
    set_default_button(ok_button);
    cancel_button =
        make_kind_button(this, ButtonKind::cancel, QStringLiteral("&Cancel"), 129, 100, 73, 33);
    set_escape_button(cancel_button);

    connect(start_field, &QLineEdit::textChanged, this, [this] { start_field_changed(); });
    connect(count_field, &QLineEdit::textChanged, this, [this] { count_field_changed(); });
    connect(ok_button, &QPushButton::clicked, this, [this] { ok_command(); });
    connect(cancel_button, &QPushButton::clicked, this, [this] { cancel_command(); });
    connect(verify_box, &QCheckBox::toggled, this,
            [this](bool on) { host_.set_verified_reads(on); });

    setTabOrder(ok_button, cancel_button);
    setTabOrder(cancel_button, start_field);
    setTabOrder(start_field, count_field);
    setTabOrder(count_field, verify_box);
}

void ReadDialog::on_show() {
    start_field->setText(QStringLiteral("0"));
    count_field->setText(QString::number(chip_size(host_.programmer().chip_type)));
    verify_box->setChecked(host_.verified_reads());
    // The first control of the tab order has the focus when the dialog opens.
    ok_button->setFocus();
    host_.main_window()->setEnabled(false);
}

void ReadDialog::on_hide() {
    host_.main_window()->setEnabled(true);
}

void ReadDialog::start_field_changed() {
    keep_digits(start_field);
}

void ReadDialog::count_field_changed() {
    keep_digits(count_field);
}

void ReadDialog::cancel_command() {
    setVisible(false);
}

void ReadDialog::ok_command() {
    if (host_.busy()) {
        return;
    }
    host_.set_focus_return(FocusField::none);
    const std::int32_t start = field_number(start_field);
    const std::int32_t count = field_number(count_field);
    if (const auto error = check_read_fields(start, count, host_.programmer().chip_type)) {
        // The dialog stays open; the message hands the focus back to the
        // field at fault when the user closes it.
        host_.show_message(QStringLiteral("READ EPROM"), QString::fromStdString(error->text),
                           error->code);
        return;
    }
    read_chip();
}

void ReadDialog::read_chip() {
    const std::int32_t start = field_number(start_field);
    const std::int32_t count = field_number(count_field);
    setVisible(false);
    // Only ever run on fields that pass the checks: the read must stay
    // inside the chip and inside the 64 KB image.
    const bool valid = !check_read_fields(start, count, host_.programmer().chip_type).has_value();

    QString message;
    if (host_.image().data_buffer != nullptr && valid) {
        // Read into a scratch block and adopt it only when the whole range
        // came through, so a failing port or a Cancel never replaces the
        // image with part of a chip.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
        const ChipOutcome outcome = run_chip_command(
            host_,
            {QStringLiteral("READ EPROM"), QStringLiteral("reading"), Hourglass::after_window},
            [&](ChipSession& session, LoopDisplay& display) {
                return session.read(start, count, bytes.data(), display,
                                    verify_box->isChecked() ? verified_read : single_read);
            });
        // The bytes are good when the read went through on a board that
        // answered before and after it; a port failure of the reset after
        // it does not spoil them.
        if (outcome.completed_on_board()) {
            // data_size = count, data_loaded and data_saved true: a
            // freshly read image counts as saved.
            host_.image().replace_image(bytes.data(), count);
            host_.show_read_image(
                count,
                QStringLiteral("Read from the %1: %2 bytes from 0x%3")
                    .arg(latin1_text(chip_name(host_.programmer().chip_type)),
                         QString::number(count),
                         QString::number(start, 16).rightJustified(4, QLatin1Char('0')).toUpper()));
        }
        message = outcome_text(outcome);
        // A verified read says so, with the figures a dump is published by.
        if (!read_verdict(outcome).empty()) {
            message += QLatin1Char('\n') +
                       QString::fromStdString(checksum_text(image_checksums(bytes.data(), count)));
        }
    } else {
        host_.programmer().reset_programmer();
    }
    host_.show_first_page();
    if (!message.isEmpty()) {
        host_.set_focus_return(FocusField::none);
        host_.show_message(QStringLiteral("READ EPROM"), message);
    }
}

} // namespace tarvello
