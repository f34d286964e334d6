// The image's checksums: the Data menu's Checksum command and the Data size
// panel's tooltip, which also says where the image came from; and where the
// data lies, under DATA. A dump is checked against a published CRC-32 or a
// programmer's 16-bit sum by them.
#include "shell/main_window.h"

#include "image/formats/checksum.h"
#include "operations/image_fit.h"
#include "shell/tarvello_app.h"
#include "widgets/latin1_text.h"

#include <QAction>
#include <QLabel>

namespace tarvello {

namespace {

QString checksum_line(const std::uint8_t* data, std::int32_t size) {
    return QStringLiteral("%1 bytes: %2")
        .arg(size)
        .arg(QString::fromStdString(checksum_text(image_checksums(data, size))));
}

} // namespace

QString MainWindow::checksum_report() const {
    const ImageBuffer& image = app_.image;
    if (image.data_buffer == nullptr || !image.data_loaded) {
        return {};
    }
    QString report = QStringLiteral("Image, ") + checksum_line(image.data_buffer, image.data_size);
    const std::int32_t chip_bytes = chip_size(app_.programmer.chip_type);
    if (image.data_size > chip_bytes) {
        report += QStringLiteral("\n%1, the first %2")
                      .arg(latin1_text(chip_name(app_.programmer.chip_type)),
                           checksum_line(image.data_buffer, chip_bytes));
    }
    return report;
}

void MainWindow::show_image_origin(const QString& origin) {
    image_origin_ = origin;
    show_image_checksums();
}

void MainWindow::show_image_checksums() {
    QString text = image_origin_;
    if (app_.image.unsaved_edits()) {
        text += QStringLiteral(" (edited)");
    }
    const DataExtent& extent = app_.image.extent;
    if (app_.image.data_loaded && !(extent == DataExtent::whole(app_.image.data_size))) {
        // Where the data lies, when not all of the image is: a ROM linked
        // at the top of the CPU's map comes with 0xFF fill below it.
        text += QLatin1Char('\n') + QString::fromStdString(data_extent_text(app_.image.extent));
    }
    const QString report = checksum_report();
    if (!report.isEmpty()) {
        text += QLatin1Char('\n') + report;
    }
    // Shown on the window itself too: the Write and Compare dialogs propose
    // their DATA start from it, and the user should see it before them.
    data_extent_label->setText(
        app_.image.data_loaded ? QString::fromStdString(data_extent_text(extent)) : QString());
    data_size_label->setToolTip(text);
    data_size_panel->setToolTip(text);
}

void MainWindow::checksum_command() {
    if (app_.busy() || !app_.image.data_loaded) {
        return;
    }
    commit_open_editor();
    app_.show_message(QStringLiteral("CHECKSUM"), checksum_report());
}

} // namespace tarvello
