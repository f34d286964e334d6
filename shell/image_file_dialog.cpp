#include "shell/image_file_dialog.h"

#include "shell/main_window.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace tarvello {

namespace {

const QString raw_patterns = QStringLiteral("*.dat *.bin *.rom");
const QString hex_patterns = QStringLiteral("*.hex *.ihx");
const QString srecord_patterns = QStringLiteral("*.s19 *.s28 *.s37 *.srec *.mot");

} // namespace

QStringList image_file_filters() {
    const auto filter = [](const QString& name, const QString& patterns) {
        return name + QStringLiteral(" (") + patterns + QLatin1Char(')');
    };
    return {
        filter(QStringLiteral("All images"), raw_patterns + QLatin1Char(' ') + hex_patterns +
                                                 QLatin1Char(' ') + srecord_patterns),
        filter(QStringLiteral("Raw binary"), raw_patterns),
        filter(QStringLiteral("Intel HEX"), hex_patterns),
        filter(QStringLiteral("Motorola S-record"), srecord_patterns),
        // "*" and not "*.*": names without a dot ("romimage") are files too.
        QStringLiteral("All files (*)"),
    };
}

ImageFormat format_for_filter(const QString& filter) {
    if (filter.startsWith(QStringLiteral("Raw binary"))) {
        return ImageFormat::raw;
    }
    if (filter.startsWith(QStringLiteral("Intel HEX"))) {
        return ImageFormat::intel_hex;
    }
    if (filter.startsWith(QStringLiteral("Motorola S-record"))) {
        return ImageFormat::motorola_srecord;
    }
    return ImageFormat::detect;
}

QString suffix_for_filter(const QString& filter) {
    switch (format_for_filter(filter)) {
    case ImageFormat::intel_hex:
        return QStringLiteral("hex");
    case ImageFormat::motorola_srecord:
        return QStringLiteral("s19");
    case ImageFormat::raw:
    case ImageFormat::detect:
        break;
    }
    return QStringLiteral("dat");
}

namespace {

// The folder the dialog opens in. A remembered folder that has since been
// deleted is not passed on: Qt would take its last part for a file name and
// put it in the name field.
QString existing_folder(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

} // namespace

ImageFileDialog::ImageFileDialog(QWidget* parent, const FileDialog& settings)
    : QFileDialog(parent, settings.title, existing_folder(settings.folder)) {
    setOption(QFileDialog::DontUseNativeDialog);
    setNameFilters(settings.filter.split(QStringLiteral(";;")));
    if (!settings.selected_filter.isEmpty()) {
        selectNameFilter(settings.selected_filter);
    }
    if (settings.save) {
        // A new name is allowed; replacing an existing file is asked first.
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setDefaultSuffix(suffix_for_filter(selectedNameFilter()));
        connect(this, &QFileDialog::filterSelected, this,
                [this](const QString& filter) { setDefaultSuffix(suffix_for_filter(filter)); });
        selectFile(settings.file_name);
    } else {
        // No default suffix: "romimage" is the file "romimage", not
        // "romimage.dat".
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFile);
        setDefaultSuffix(QString());
        if (!settings.file_name.isEmpty()) {
            selectFile(settings.file_name);
        }
    }
}

bool ImageFileDialog::run(FileDialog& settings) {
    if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) {
        return false;
    }
    settings.file_name = selectedFiles().first();
    settings.selected_filter = selectedNameFilter();
    return true;
}

void ImageFileDialog::accept() {
    if (acceptMode() == QFileDialog::AcceptSave && !selectedFiles().isEmpty()) {
        const QFileInfo chosen(selectedFiles().first());
        const QString folder = chosen.absolutePath();
        const QFileInfo folder_info(folder);
        if (!chosen.isDir() && !folder_info.isDir()) {
            const QString text = folder_info.exists()
                                     ? QStringLiteral("%1 is not a folder.")
                                     : QStringLiteral("The folder %1 does not exist.");
            QMessageBox::warning(this, windowTitle(), text.arg(QDir::toNativeSeparators(folder)));
            return;
        }
    }
    QFileDialog::accept();
}

} // namespace tarvello
