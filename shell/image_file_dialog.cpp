#include "shell/image_file_dialog.h"

#include "image/formats/image_file.h"
#include "shell/main_window.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace tarvello {

namespace {

// The three formats, in the order their filters are shown.
constexpr ImageFormat file_formats[] = {ImageFormat::raw, ImageFormat::intel_hex,
                                        ImageFormat::motorola_srecord};

QString name_of(ImageFormat format) {
    return QString::fromStdString(format_name(format));
}

// "*.hex *.ihx": the name patterns of a format's extensions.
QString patterns_of(ImageFormat format) {
    QStringList patterns;
    for (const std::string& extension : format_extensions(format)) {
        patterns << QStringLiteral("*.") + QString::fromStdString(extension);
    }
    return patterns.join(QLatin1Char(' '));
}

QString name_filter(const QString& name, const QString& patterns) {
    return name + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

} // namespace

QStringList image_file_filters() {
    QStringList all_patterns;
    QStringList format_filters;
    for (const ImageFormat format : file_formats) {
        all_patterns << patterns_of(format);
        format_filters << name_filter(name_of(format), patterns_of(format));
    }
    // "*" and not "*.*": names without a dot ("romimage") are files too.
    return QStringList{
               name_filter(QStringLiteral("All images"), all_patterns.join(QLatin1Char(' ')))} +
           format_filters + QStringList{QStringLiteral("All files (*)")};
}

ImageFormat format_for_filter(const QString& filter) {
    for (const ImageFormat format : file_formats) {
        if (filter.startsWith(name_of(format))) {
            return format;
        }
    }
    return ImageFormat::detect;
}

QString suffix_for_filter(const QString& filter) {
    // The usual extension of the chosen format; raw binary's where none is.
    ImageFormat format = format_for_filter(filter);
    if (format == ImageFormat::detect) {
        format = ImageFormat::raw;
    }
    return QString::fromStdString(format_extensions(format).front());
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
