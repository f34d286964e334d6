// The page display: 256 bytes of the image at a time in the address, hex and
// character grids, and the commands that turn the page, find an address and
// show the About box.
#include "shell/main_window.h"

#include "editor/find_dialog.h"
#include "editor/page_view.h"
#include "editor/string_grid.h"
#include "shell/about_box.h"
#include "shell/tarvello_app.h"
#include "widgets/latin1_text.h"
#include "widgets/ui_style.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>

namespace tarvello {

// --- buffer access ---------------------------------------------------------------

std::uint8_t MainWindow::byte_at(std::int32_t offset) const {
    return app_.image.byte_at(offset);
}

void MainWindow::set_byte(std::int32_t offset, std::uint8_t value) {
    app_.image.set_byte(offset, value);
}

// --- page display --------------------------------------------------------------------

void MainWindow::show_page() {
    set_screen_cursor(true);
    const ImageBuffer& image = app_.image;
    if (!image.data_loaded) {
        for (QPushButton* b : {previous_page_button, next_page_button, first_page_button,
                               last_page_button, find_button}) {
            b->setEnabled(false);
        }
    } else {
        const std::int32_t size = image.data_size;
        const std::int32_t base = app_.page_number * page_bytes;
        app_.page_base = base;
        const PageButtons buttons = page_buttons(app_.page_number, size);
        find_button->setEnabled(buttons.find);
        next_page_button->setEnabled(buttons.next_last);
        last_page_button->setEnabled(buttons.next_last);
        previous_page_button->setEnabled(buttons.prev_first);
        first_page_button->setEnabled(buttons.prev_first);
        const QString blank = QStringLiteral(" ");
        for (int r = 0; r < 16; ++r) {
            const std::int32_t a = base + 16 * r;
            if (a > size - 1) {
                address_grid->set_cell(0, r + 1, blank);
                address_grid->set_cell(1, r + 1, blank);
            } else {
                address_grid->set_cell(1, r + 1, latin1_text(hex_address_form(a)));
                address_grid->set_cell(0, r + 1, latin1_text(dec_address_form(a)));
            }
        }
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 16; ++c) {
                const std::int32_t a = base + 16 * r + c;
                if (a > size - 1) {
                    hex_grid->set_cell(c, r, blank);
                    ascii_grid->set_cell(c, r, QString());
                } else {
                    const std::uint8_t v = byte_at(a);
                    hex_grid->set_cell(c, r, latin1_text(hex_byte_form(v)));
                    ascii_grid->set_cell(c, r, QString(QChar(v)));
                }
            }
        }
    }
    // The menu's Find follows its button, whether or not a dialog has
    // disabled the window for now (Find itself turns the page from its
    // dialog).
    find_action->setEnabled(find_button->isEnabledTo(this));
    set_screen_cursor(false);
    ascii_grid->set_selection(0, 0);
    hex_grid->set_selection(0, 0);
}

void MainWindow::first_page() {
    if (app_.busy()) {
        return;
    }
    app_.page_number = 0;
    show_page();
}

void MainWindow::previous_page() {
    if (app_.busy()) {
        return;
    }
    app_.page_number = tarvello::previous_page(app_.page_number);
    show_page();
}

void MainWindow::next_page() {
    if (app_.busy()) {
        return;
    }
    app_.page_number = tarvello::next_page(app_.page_number, app_.image.data_size);
    show_page();
}

void MainWindow::last_page() {
    if (app_.busy()) {
        return;
    }
    app_.page_number = tarvello::last_page(app_.image.data_size);
    show_page();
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
