// The window's title: the image's file and whether it holds unsaved edits.
#include "shell/main_window.h"

#include "shell/tarvello_app.h"
#include "shell/window_title.h"

#include <QFileInfo>

namespace tarvello {

void MainWindow::show_image_file(const QString& path) {
    image_file_ = path;
    // Desktop shells that show a document's full path (or its icon) read
    // it here; the title itself is set in full below, so Qt adds nothing.
    setWindowFilePath(path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath());
    show_title();
}

void MainWindow::show_title() {
    TitleFacts facts;
    facts.has_image = app_.image_model.loaded();
    facts.file_path = image_file_;
    facts.unsaved = app_.image_model.unsaved_edits();
    facts.board_note = board_title_note(app_.opened_port);
    setWindowTitle(window_title(facts));
}

} // namespace tarvello
