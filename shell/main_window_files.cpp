// Loading and saving image files from the main window, the status the image
// shows afterwards, and the unsaved-data guard in front of Exit, Load and
// Read.
#include "shell/main_window.h"

#include "editor/string_grid.h"
#include "image/formats/image_file.h"
#include "shell/image_file_dialog.h"
#include "shell/quit_dialog.h"
#include "shell/tarvello_app.h"
#include "widgets/ui_style.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QUndoStack>

namespace tarvello {

void MainWindow::show_data_status(const QString& text, const QColor& background) {
    data_status_label->setText(text);
    set_label_colours(data_status_label, background, colour_lime);
}

void MainWindow::show_clean_status(const QString& text, const QColor& background) {
    // Kept before the clean point moves: setClean() may report it at once.
    clean_status_text_ = text;
    clean_status_background_ = background;
    undo_stack->setClean();
    show_data_status(text, background);
}

void MainWindow::follow_clean_point(bool clean) {
    if (!app_.image_model.loaded()) {
        return;
    }
    if (!clean) {
        // Away from what is on disk or on the chip, as an edit is.
        app_.image_model.set_saved(false);
        return;
    }
    // The bytes are again those that were loaded, read or saved: nothing
    // is lost by Exit, Load or Read, and the close box may end the program
    // as after a completed save.
    app_.image_model.set_saved(true);
    app_.image.close_allowed = true;
    show_data_status(clean_status_text_, clean_status_background_);
    show_image_checksums();
}

void MainWindow::return_keyboard() {
    QWidget* home = keyboard_home_;
    if (home == nullptr || home->window() != this || !home->isEnabledTo(this) ||
        !home->isVisibleTo(this)) {
        home = app_.image.data_loaded ? static_cast<QWidget*>(hex_grid) : centralWidget();
    }
    if (focusWidget() != home) {
        home->setFocus();
    }
}

void MainWindow::return_keyboard_to(QWidget* widget) {
    keyboard_home_ = widget;
    widget->setFocus();
}

void MainWindow::enable_after_image(bool chip_commands) {
    save_button->setEnabled(true);
    save_action->setEnabled(true);
    checksum_action->setEnabled(true);
    if (chip_commands) {
        write_button->setEnabled(true);
        compare_button->setEnabled(true);
        compare_action->setEnabled(true);
        write_action->setEnabled(true);
    }
    hex_grid->setEnabled(true);
    ascii_grid->setEnabled(true);
    enable_edit_commands(true);
    // A new image puts the keyboard in the hex grid, on its first cell, so a
    // keyboard user can edit at once. Without this the focus stays on the
    // toolbar button that took it when the window first came up (the grids
    // are disabled until there is an image), where typing does nothing and
    // Space would run that button's command. The character grid keeps it.
    if (focusWidget() != ascii_grid && keyboard_home_ != ascii_grid) {
        return_keyboard_to(hex_grid);
    }
}

// --- data files ----------------------------------------------------------------------

bool MainWindow::run_file_dialog(FileDialog& dialog) {
    dialog.folder = app_.settings.last_folder();
    if (app_.file_chooser) {
        return app_.file_chooser(dialog);
    }
    ImageFileDialog qt_dialog(this, dialog);
    return qt_dialog.run(dialog);
}

void MainWindow::load_file() {
    open_dialog.file_name.clear();
    if (!run_file_dialog(open_dialog)) {
        return;
    }
    // "Raw binary" takes any file as its bytes; the other filters let the
    // content decide.
    const ImageFormat format = format_for_filter(open_dialog.selected_filter);
    // A format filter is the user's word for the file, as --format is in the
    // terminal; "All images" and "All files" leave it to the name.
    load_path(open_dialog.file_name, format);
}

void MainWindow::load_path(const QString& path, ImageFormat format) {
    set_screen_cursor(true);
    // The whole file is read before the image is touched, so a load that
    // fails half-way leaves the old image as it was.
    const LoadResult loaded = load_image_file(path.toStdString(), format);
    if (!loaded.ok()) {
        set_screen_cursor(false);
        QString text = QString::fromStdString(loaded.message());
        if (loaded.format_from_content && loaded.status == LoadStatus::format_error) {
            text += QStringLiteral("\nThe name does not say what the file is: to load its bytes "
                                   "as they are, choose the \"Raw binary\" filter.");
        }
        app_.show_message(QStringLiteral("LOAD FILE"), text);
        return;
    }
    if (app_.image.data_buffer == nullptr) {
        set_screen_cursor(false);
        return;
    }
    const std::int32_t size = loaded.data_size();
    app_.image_model.replace(loaded.bytes.data(), size, loaded.extent());
    show_image_origin(QString::fromStdString(loaded.summary()));
    show_clean_status(QStringLiteral("DATA LOADED"), colour_green);
    show_image_file(path);
    enable_after_image(board_usable(app_.programmer.board_mode));
    app_.settings.note_file(path);
    show_recent_files();
}

bool MainWindow::save_file(const QString& file_name) {
    app_.image.close_allowed = false;
    set_screen_cursor(true);
    const SaveResult saved =
        save_image_file(file_name.toStdString(), app_.image.data_buffer, app_.image.data_size,
                        format_for_filter(save_dialog.selected_filter));
    set_screen_cursor(false);
    if (!saved.ok()) {
        // close_allowed stays false: the image is not safe on disk.
        app_.show_message(QStringLiteral("SAVE FILE"), QString::fromStdString(saved.message()));
        return false;
    }
    app_.image_model.set_saved(true);
    app_.image.close_allowed = true;
    show_clean_status(QStringLiteral("DATA SAVED"), colour_green);
    show_image_file(file_name);
    show_image_checksums();
    app_.settings.note_file(file_name);
    show_recent_files();
    return true;
}

// --- commands ----------------------------------------------------------------------

bool MainWindow::hold_if_unsaved(const QString& caption, HeldCommand command) {
    if (!app_.image.unsaved_edits()) {
        return false;
    }
    app_.quit_dialog->setWindowTitle(caption);
    app_.held_command = command;
    show_anew(app_.quit_dialog.get());
    return true;
}

bool MainWindow::exit_guard_passes() {
    if (hold_if_unsaved(QStringLiteral("EXIT"), HeldCommand::exit)) {
        return false;
    }
    // Nothing can be lost, so nothing may keep the program from ending.
    app_.image.close_allowed = true;
    return true;
}

void MainWindow::exit_command() {
    if (app_.busy()) {
        return;
    }
    commit_open_editor();
    if (exit_guard_passes()) {
        request_close();
    }
}

void MainWindow::load_command() {
    if (app_.busy()) {
        return;
    }
    commit_open_editor();
    if (hold_if_unsaved(QStringLiteral("LOAD DATA"), HeldCommand::load)) {
        return;
    }
    load_file();
}

void MainWindow::save_command() {
    if (app_.busy() || !app_.image.data_loaded) {
        return;
    }
    commit_open_editor();
    if (run_file_dialog(save_dialog)) {
        save_file(save_dialog.file_name);
    }
}

} // namespace tarvello
