#pragma once

#include "image/formats/data_file.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace tarvello {

struct FileDialog;

// The name filters of the load and save dialogs, in the order shown:
// "All images (...)", "Raw binary (...)", "Intel HEX (...)",
// "Motorola S-record (...)", "All files (*)".
QStringList image_file_filters();

// The format a filter stands for: raw, intel_hex or motorola_srecord for the
// three format filters, detect for "All images", "All files" and anything
// else (the content decides on a load, the extension on a save).
ImageFormat format_for_filter(const QString& filter);

// The extension a name typed without one gets in the save dialog: that of
// the chosen format, "dat" where no format is chosen.
QString suffix_for_filter(const QString& filter);

// The main window's load and save dialogs, set up from `settings`. Qt's own
// dialog, not the desktop's, so that its checks below hold everywhere. A
// save dialog asks before replacing a file, gives a typed name the chosen
// format's extension, and refuses a name in a folder that does not exist:
// it says so and stays open, so the user can correct the name.
class ImageFileDialog : public QFileDialog {
    Q_OBJECT
public:
    ImageFileDialog(QWidget* parent, const FileDialog& settings);

    // Runs the dialog; on OK stores the chosen path and filter in `settings`.
    bool run(FileDialog& settings);

    void accept() override;
};

} // namespace tarvello
