/*
 * Holds back a command that would discard unsaved edits until the user answers Yes, No or Cancel.
 * The main window is disabled while the question is up, and each answer enables it again before
 * acting. Yes and No lead to resume(), which picks the action from held_command. For a held exit,
 * No and Cancel record their answer in image.close_allowed before request_close() is called.
 */
#include "shell/quit_dialog.h"

#include "widgets/ui_style.h"

#include "operations/read_dialog.h"
#include "shell/main_window.h"
#include "shell/tarvello_app.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace tarvello {

QuitDialog::QuitDialog(TarvelloApp& app)
    : DialogBase(app.main_window.get(), QStringLiteral("Quit"), 265, 140, BorderIcons::close_box,
                 arial_font(13, true)),
      app_(app) {
    bevel = new QFrame(this);
    bevel->setGeometry(10, 8, 245, 69);
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    warning_image = new QLabel(this);
    warning_image->setGeometry(36, 20, 33, 41);
    warning_image->setPixmap(QPixmap(QStringLiteral(":/icons/warning.png")));
    warning_image->setScaledContents(true);
    warning_image->setAccessibleName(QStringLiteral("Warning"));
    not_saved_label = make_label(this, QStringLiteral("Data not saved. "), 108, 20, 105, 16);
    question_label = make_label(this, QStringLiteral("Save data?"), 108, 44, 72, 16);
    yes_button = make_kind_button(this, ButtonKind::yes, QStringLiteral("&Yes"), 16, 92, 73, 33);
    set_default_button(yes_button);
    no_button = make_kind_button(this, ButtonKind::no, QStringLiteral("&No"), 96, 92, 73, 33);
    cancel_button =
        make_kind_button(this, ButtonKind::cancel, QStringLiteral("&Cancel"), 176, 92, 73, 33);
    // Escape takes the answer that neither saves nor discards anything.
    set_escape_button(cancel_button);
    for (QPushButton* b : {yes_button, no_button, cancel_button}) {
        b->setFont(arial_font(13, true));
    }
    connect(yes_button, &QPushButton::clicked, this, &QuitDialog::yes_command);
    connect(no_button, &QPushButton::clicked, this, &QuitDialog::no_command);
    connect(cancel_button, &QPushButton::clicked, this, &QuitDialog::cancel_command);
}

void QuitDialog::on_show() {
    app_.main_window->setEnabled(false);
    yes_button->setFocus();
}

void QuitDialog::on_hide() {
    app_.main_window->setEnabled(true);
}

// Starts the held command over from its entry point; held_file matters only for load_named, and
// none does nothing.
void QuitDialog::resume() {
    switch (app_.held_command) {
    case HeldCommand::load:
        app_.main_window->load_file();
        break;
    case HeldCommand::read:
        show_anew(app_.read_dialog.get());
        break;
    case HeldCommand::exit:
        app_.main_window->request_close();
        break;
    case HeldCommand::load_named:
        app_.main_window->load_path(app_.held_file);
        break;
    case HeldCommand::none:
        break;
    }
}

void QuitDialog::yes_command() {
    setVisible(false);
    app_.main_window->setEnabled(true);
    MainWindow& main = *app_.main_window;
    // The user picks the file name first; turning that dialog down counts as backing out of the
    // held command.
    if (main.run_file_dialog(main.save_dialog)) {
        // The held command goes on only once the image is safe on disk: a
        // Load or Read after a failed save would replace the only copy.
        if (!main.save_file(main.save_dialog.file_name)) {
            return;
        }
    } else if (app_.held_command == HeldCommand::exit) {
        // An exit still passes through request_close() in resume(), this time with closing
        // refused.
        app_.image.close_allowed = false;
    } else {
        // With nothing held, the resume() below falls through to its none case, so no load or read
        // replaces the edits.
        app_.held_command = HeldCommand::none;
    }
    resume();
}

void QuitDialog::no_command() {
    setVisible(false);
    app_.main_window->setEnabled(true);
    if (app_.held_command == HeldCommand::exit) {
        // Must be set before resume() asks for the close; a load or read needs no such permission
        // and simply goes ahead.
        app_.image.close_allowed = true;
    }
    resume();
}

void QuitDialog::cancel_command() {
    setVisible(false);
    app_.main_window->setEnabled(true);
    // Only an exit has a close request to answer; for a load or read, not calling resume() is
    // enough to keep the image.
    if (app_.held_command == HeldCommand::exit) {
        app_.image.close_allowed = false;
        app_.main_window->request_close();
    }
}

} // namespace tarvello
