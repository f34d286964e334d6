// The page display: 256 bytes of the image at a time in the address, hex and
// character grids, and the commands that turn the page, find an address and
// show the About box.
#include "shell/main_window.h"

#include "editor/find_dialog.h"
#include "editor/image_view.h"
#include "editor/page_view.h"
#include "editor/string_grid.h"
#include "shell/about_box.h"
#include "shell/tarvello_app.h"
#include "widgets/latin1_text.h"
#include "widgets/ui_style.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>

namespace tarvello {

// --- buffer access ---------------------------------------------------------------

std::uint8_t MainWindow::byte_at(std::int32_t offset) const {
    return app_.image_model.byte_at(offset);
}

// --- the model's signals ---------------------------------------------------------------

void MainWindow::follow_model() {
    ImageModel& model = app_.image_model;
    connect(&model, &ImageModel::saved_changed, this, [this](bool saved) {
        if (!saved) {
            show_data_status(QStringLiteral("DATA NOT SAVED"), colour_red);
        }
        show_title();
    });
    connect(&model, &ImageModel::contents_changed, this, [this] { show_image_checksums(); });
    connect(undo_stack, &QUndoStack::cleanChanged, this, &MainWindow::follow_clean_point);
    connect(&model, &ImageModel::reset, this, [this, &model] {
        // Undo on a new image would write the old image's bytes into it.
        undo_stack->clear();
        data_size_label->setText(QString::number(model.size()));
        show_page_buttons();
    });
}

// --- page display --------------------------------------------------------------------

void MainWindow::show_page() {
    show_rows_from(view->first_row());
}

void MainWindow::show_rows_from(std::int32_t row, std::int32_t cursor) {
    set_screen_cursor(true);
    view->show_from(row, cursor);
    show_page_buttons();
    set_screen_cursor(false);
}

std::int32_t MainWindow::first_row() const {
    return view->first_row();
}

void MainWindow::show_page_buttons() {
    if (!app_.image_model.loaded()) {
        for (QPushButton* b : {previous_page_button, next_page_button, first_page_button,
                               last_page_button, find_button}) {
            b->setEnabled(false);
        }
    } else {
        // Next and last while rows follow the view, previous and first
        // while rows precede it, go-to while the image has more rows than
        // the view shows.
        const bool more = view->first_row() < view->last_first_row();
        const bool before = view->first_row() > 0;
        find_button->setEnabled(view->total_rows() > view->rows_shown());
        next_page_button->setEnabled(more);
        last_page_button->setEnabled(more);
        previous_page_button->setEnabled(before);
        first_page_button->setEnabled(before);
    }
    // The menu's Go to address follows its button, whether or not a dialog
    // has disabled the window for now (the dialog itself moves the view).
    if (find_action != nullptr) {
        find_action->setEnabled(find_button->isEnabledTo(this));
    }
}

void MainWindow::first_page() {
    if (app_.busy()) {
        return;
    }
    show_rows_from(0);
}

void MainWindow::previous_page() {
    if (app_.busy()) {
        return;
    }
    show_rows_from(view->first_row() - view->rows_shown());
}

void MainWindow::next_page() {
    if (app_.busy()) {
        return;
    }
    show_rows_from(view->first_row() + view->rows_shown());
}

void MainWindow::last_page() {
    if (app_.busy()) {
        return;
    }
    show_rows_from(view->last_first_row());
}

void MainWindow::find_command() {
    if (app_.busy()) {
        return;
    }
    app_.find_dialog->setVisible(true);
}

void MainWindow::about_command() {
    if (app_.busy()) {
        return;
    }
    show_anew(app_.about_box.get());
}

void MainWindow::end_splash() {
    app_.about_box->setVisible(false);
    app_.about_box->ok_button->setVisible(true);
    splash_timer->stop();
}

} // namespace tarvello
