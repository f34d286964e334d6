#include "operations/write_dialog.h"

#include "widgets/ui_style.h"

#include "image/image_buffer.h"
#include "operations/chip_commands.h"
#include "operations/chip_session.h"
#include "operations/dialog_checks.h"
#include "operations/image_fit.h"
#include "operations/operation_host.h"
#include "widgets/number_field.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <string>

namespace tarvello {

namespace {

QString mode_caption(bool compare_mode) {
    return compare_mode ? QStringLiteral("COMPARE") : QStringLiteral("WRITE");
}

} // namespace

WriteDialog::WriteDialog(OperationHost& host)
    : DialogBase(host.main_window(), QStringLiteral("Write"), 212, 144, BorderIcons::none,
                 arial_font(13, true)),
      host_(host) {
    start_label = make_label(this, QStringLiteral("Start Address EPROM:"), 6, 16, 141, 16);
    count_label = make_label(this, QStringLiteral("Number of BYTES:"), 6, 46, 119, 16);
    offset_label = make_label(this, QStringLiteral("Start Address DATA:"), 6, 76, 129, 16);
    start_field = make_number_field(this, 154, 12, QStringLiteral("0"));
    // Each showing puts the size of the chip in force here; until then the
    // smallest chip's.
    count_field = make_number_field(this, 154, 42, QString::number(chip_table.front().size));
    offset_field = make_number_field(this, 154, 72, QStringLiteral("0"));
    bytes_label = make_label(this, QStringLiteral("Bytes of DATA:"), 6, 106, 100, 16);
    bytes_box = new QComboBox(this);
    bytes_box->setFont(arial_font(12));
    bytes_box->addItems(
        {QStringLiteral("all bytes"), QStringLiteral("even bytes"), QStringLiteral("odd bytes")});
    bytes_box->setGeometry(114, 102, 87, 24);
    data_label = make_label(this, QString(), 6, 132, 200, 16);
    data_label->setFont(arial_font(12));
    fit_label = make_label(this, QString(), 6, 150, 200, 34);
    fit_label->setFont(arial_font(12));
    fit_label->setWordWrap(true);
    ok_button = make_kind_button(this, ButtonKind::ok, QStringLiteral("&OK"), 14, 106, 73, 33);
    set_default_button(ok_button);
    cancel_button =
        make_kind_button(this, ButtonKind::cancel, QStringLiteral("&Cancel"), 118, 106, 73, 33);
    set_escape_button(cancel_button);

    connect(start_field, &QLineEdit::textChanged, this, [this] { start_field_changed(); });
    connect(count_field, &QLineEdit::textChanged, this, [this] { count_field_changed(); });
    connect(offset_field, &QLineEdit::textChanged, this, [this] { offset_field_changed(); });
    connect(bytes_box, &QComboBox::currentIndexChanged, this, [this] { propose_range(); });
    connect(ok_button, &QPushButton::clicked, this, [this] { ok_command(); });
    connect(cancel_button, &QPushButton::clicked, this, [this] { cancel_command(); });

    setTabOrder(ok_button, cancel_button);
    setTabOrder(cancel_button, start_field);
    setTabOrder(start_field, count_field);
    setTabOrder(count_field, offset_field);
    setTabOrder(offset_field, bytes_box);
}

Interleave WriteDialog::interleave() const {
    switch (bytes_box->currentIndex()) {
    case 1:
        return {2, 0};
    case 2:
        return {2, 1};
    default:
        return {};
    }
}

std::int32_t WriteDialog::lane_data_size() const {
    return lane_size(host_.image().data_size, interleave());
}

DataExtent WriteDialog::lane_data_extent() const {
    return lane_extent(host_.image().extent, host_.image().data_size, interleave());
}

ImageRequest WriteDialog::request(const Range& range) const {
    return {host_.image().data_buffer,
            host_.image().data_size,
            range.chip_start,
            range.data_start,
            range.count,
            interleave()};
}

void WriteDialog::propose_range() {
    const std::int32_t size = chip_size(host_.programmer().chip_type);
    // A ROM linked at $E000 comes as a 64K image with its data at the top:
    // the chip-sized window that holds the data is the DATA start meant.
    const DataExtent extent = lane_data_extent();
    const std::int32_t data_start = proposed_data_start(extent, host_.programmer().chip_type);
    start_field->setText(QStringLiteral("0"));
    count_field->setText(
        QString::number(std::max(0, std::min(size, lane_data_size() - data_start))));
    offset_field->setText(QString::number(data_start));
    data_label->setText(QString::fromStdString(data_extent_text(extent)));
    show_fit_note();
}

void WriteDialog::on_show() {
    setWindowTitle(mode_caption(host_.compare_mode()));
    // Every showing starts from the whole image: a choice of one chip's
    // bytes left from the last pair would write half an image unseen.
    {
        const QSignalBlocker quiet(bytes_box);
        bytes_box->setCurrentIndex(0);
    }
    propose_range();
    // Writing says how the image fits the chip in a line of its own, which
    // makes the dialog taller; comparing shows only where the data lies.
    const bool note = !host_.compare_mode();
    fit_label->setVisible(note);
    const int buttons_top = note ? 188 : 152;
    ok_button->move(ok_button->x(), buttons_top);
    cancel_button->move(cancel_button->x(), buttons_top);
    setFixedSize(width(), buttons_top + 38);
    // The first control of the tab order has the focus when the dialog opens.
    ok_button->setFocus();
    host_.main_window()->setEnabled(false);
}

void WriteDialog::on_hide() {
    host_.main_window()->setEnabled(true);
}

void WriteDialog::start_field_changed() {
    keep_digits(start_field);
}

void WriteDialog::count_field_changed() {
    keep_digits(count_field);
    show_fit_note();
}

void WriteDialog::show_fit_note() {
    fit_label->setText(QString::fromStdString(
        image_fit_note(lane_data_size(), host_.programmer().chip_type, field_number(count_field))));
}

void WriteDialog::offset_field_changed() {
    keep_digits(offset_field);
}

void WriteDialog::cancel_command() {
    setVisible(false);
}

void WriteDialog::ok_command() {
    if (host_.busy()) {
        return;
    }
    host_.set_focus_return(FocusField::none);
    const std::int32_t data_start = field_number(offset_field);
    const std::int32_t count = field_number(count_field);
    const std::int32_t chip_start = field_number(start_field);
    if (const auto error = check_write_fields(chip_start, count, data_start,
                                              host_.programmer().chip_type, lane_data_size())) {
        // The dialog stays open; the message hands the focus back to the
        // field at fault when the user closes it.
        host_.show_message(mode_caption(host_.compare_mode()), QString::fromStdString(error->text),
                           error->code);
        return;
    }
    // A range of nothing but the fill between records would write 0xFF
    // and call it a success.
    if (const auto refusal =
            no_data_refusal(lane_data_extent(), host_.programmer().chip_type, data_start, count)) {
        host_.show_message(mode_caption(host_.compare_mode()), QString::fromStdString(*refusal),
                           FocusField::data_start);
        return;
    }
    setVisible(false);
    if (host_.compare_mode()) {
        compare_chip();
    } else {
        write_chip();
    }
}

bool WriteDialog::prepare_range(Range& range) {
    range.data_start = field_number(offset_field);
    range.count = field_number(count_field);
    range.chip_start = field_number(start_field);
    const bool valid = !check_write_fields(range.chip_start, range.count, range.data_start,
                                           host_.programmer().chip_type, lane_data_size())
                            .has_value();
    // The result message hands the focus to no dialog.
    host_.set_focus_return(FocusField::none);
    return host_.image().data_buffer != nullptr && valid;
}

QString WriteDialog::with_left_out(const QString& text, const Range& range) const {
    // A raw image is data wherever it goes (byte k is address k): writing
    // part of it is the usual case and worth no note.
    const DataExtent extent = lane_data_extent();
    if (extent == DataExtent::whole(lane_data_size())) {
        return text;
    }
    const std::string note = left_out_note(extent, range.data_start, range.count);
    return note.empty() ? text : text + QLatin1Char('\n') + QString::fromStdString(note);
}

void WriteDialog::write_chip() {
    Range range;
    if (!prepare_range(range)) {
        return;
    }
    const ChipOutcome outcome = run_chip_command(
        host_, {QStringLiteral("WRITE"), QStringLiteral("writing"), Hourglass::before_window},
        [&](ChipSession& session, LoopDisplay& display) {
            return session.write(request(range), display);
        });
    host_.show_message(QStringLiteral("WRITE"), with_left_out(outcome_text(outcome), range));
}

void WriteDialog::compare_chip() {
    Range range;
    if (!prepare_range(range)) {
        return;
    }
    const ChipOutcome outcome = run_chip_command(
        host_, {QStringLiteral("COMPARE"), QStringLiteral("comparing"), Hourglass::before_window},
        [&](ChipSession& session, LoopDisplay& display) {
            return session.compare(request(range), display);
        });
    host_.show_message(QStringLiteral("COMPARE"), with_left_out(outcome_text(outcome), range));
}

} // namespace tarvello
