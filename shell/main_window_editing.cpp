// Cell editing in the main window: the grids' clicks, keys and selection
// rules, the overlay editors over the hex and character cells, and the
// commit of an edited byte into the image.
#include "shell/main_window.h"

#include "editor/cell_edit.h"
#include "editor/page_view.h"
#include "editor/string_grid.h"
#include "shell/tarvello_app.h"
#include "widgets/latin1_text.h"
#include "widgets/ui_style.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

namespace tarvello {

namespace {

// Geometry of the overlay editors over the data grids.
constexpr int hex_left = 110;
constexpr int ascii_left = 460;
constexpr int grid_top = 82;
constexpr int hex_cell_width = 21;
constexpr int ascii_cell_width = 10;
constexpr int cell_height = 16;

} // namespace

// --- text helpers ------------------------------------------------------------------

QString MainWindow::filter_hex_text(const QString& text) const {
    return latin1_text(tarvello::filter_hex_text(latin1_bytes(text)));
}

// --- grids ---------------------------------------------------------------------------

bool MainWindow::hex_cell_selectable(int col, int row) {
    return hex_grid->cell(col, row) != QStringLiteral(" ");
}

bool MainWindow::ascii_cell_selectable(int col, int row) {
    return !ascii_grid->cell(col, row).isEmpty();
}

void MainWindow::hex_grid_clicked() {
    ascii_grid->set_selection(hex_grid->col(), hex_grid->row());
}

void MainWindow::ascii_grid_clicked() {
    hex_grid->set_selection(ascii_grid->col(), ascii_grid->row());
}

void MainWindow::hex_grid_double_clicked() {
    open_hex_editor();
}

void MainWindow::ascii_grid_double_clicked() {
    open_ascii_editor();
}

void MainWindow::hex_grid_key_down(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        open_hex_editor();
        break;
    case Qt::Key_PageUp:
        if (previous_page_button->isEnabled()) {
            previous_page();
        }
        break;
    case Qt::Key_PageDown:
        if (next_page_button->isEnabled()) {
            next_page();
        }
        break;
    case Qt::Key_End:
        if (last_page_button->isEnabled()) {
            last_page();
        }
        break;
    case Qt::Key_Home:
        if (first_page_button->isEnabled()) {
            first_page();
        }
        break;
    default:
        break;
    }
}

void MainWindow::ascii_grid_key_down(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        open_ascii_editor();
        return;
    }
    // The page keys act the same in both grids.
    hex_grid_key_down(key);
}

// --- cell editing --------------------------------------------------------------------

void MainWindow::open_hex_editor() {
    const int c = hex_grid->col();
    const int r = hex_grid->row();
    // A blank cell stands for no byte of the image: nothing to edit there.
    if (!holds_data(hex_grid, c, r)) {
        return;
    }
    hex_editor->move(hex_left + hex_cell_width * c, grid_top + cell_height * r);
    hex_editor->setVisible(true);
    hex_editor->setText(hex_grid->cell(c, r));
    hex_editor->setFocus();
    hex_editor->selectAll();
}

void MainWindow::open_ascii_editor() {
    const int c = ascii_grid->col();
    const int r = ascii_grid->row();
    if (!holds_data(ascii_grid, c, r)) {
        return;
    }
    ascii_editor->move(ascii_left + ascii_cell_width * c, grid_top + cell_height * r);
    ascii_editor->setVisible(true);
    ascii_editor->setText(ascii_grid->cell(c, r));
    ascii_editor->setFocus();
    ascii_editor->selectAll();
}

void MainWindow::hex_editor_changed() {
    keep_filtered(hex_editor,
                  [this](const QString& text) { return filter_hex_text(text.toUpper()); });
}

void MainWindow::commit_hex_editor() {
    const int c = (hex_editor->x() - hex_left) / hex_cell_width;
    const int r = (hex_editor->y() - grid_top) / cell_height;
    const QString old_text = hex_grid->cell(c, r);
    const HexCommit commit = commit_hex(latin1_bytes(hex_editor->text()), latin1_bytes(old_text));
    if (commit.changed) {
        store_edit(c, r, commit.value);
    }
    ascii_grid->set_cell(c, r, QString(QChar(commit.value)));
    hex_grid->set_cell(c, r, latin1_text(commit.text));
    close_editor(hex_editor, hex_grid);
    step_selection(c, r, hex_grid);
}

void MainWindow::commit_ascii_editor() {
    const int c = (ascii_editor->x() - ascii_left) / ascii_cell_width;
    const int r = (ascii_editor->y() - grid_top) / cell_height;
    const QString old_text = ascii_grid->cell(c, r);
    const QString new_text = ascii_editor->text().isEmpty() ? old_text : ascii_editor->text();
    if (!new_text.isEmpty()) {
        const auto code = static_cast<std::uint8_t>(new_text.at(0).unicode() & 0xFF);
        if (new_text != old_text) {
            store_edit(c, r, code);
        }
        hex_grid->set_cell(c, r, latin1_text(hex_byte_form(code)));
        ascii_grid->set_cell(c, r, new_text.left(1));
    }
    close_editor(ascii_editor, ascii_grid);
    step_selection(c, r, ascii_grid);
}

void MainWindow::store_edit(int c, int r, std::uint8_t value) {
    app_.image.data_saved = false;
    show_data_status(QStringLiteral("DATA NOT SAVED"), colour_red);
    set_byte(app_.page_base + 16 * r + c, value);
    show_image_checksums();
    show_title();
}

void MainWindow::close_editor(QLineEdit* editor, StringGrid* grid) {
    // Hidden first: the loss of focus that follows finds no open editor and
    // commits nothing more. Qt hands the focus of a hidden widget to the
    // next one in the tab chain, a page button, where Space would turn the
    // page; the keyboard goes back to the grid instead, whatever closed the
    // edit (Enter, a button, a shortcut, the wheel, a menu, Escape).
    const bool had_keyboard = editor->hasFocus();
    editor->setVisible(false);
    if (had_keyboard) {
        grid->setFocus();
    }
}

bool MainWindow::holds_data(const StringGrid* grid, int c, int r) const {
    // The blank forms of the page display: one space in the hex grid,
    // nothing in the character grid.
    const QString text = grid->cell(c, r);
    return grid == hex_grid ? hex_cell_holds_data(latin1_bytes(text)) : !text.isEmpty();
}

void MainWindow::step_selection(int c, int r, StringGrid* edited) {
    const GridCell next = next_cell({c, r});
    const GridCell target = holds_data(edited, next.col, next.row) ? next : GridCell{0, 0};
    // The other grid first, then the one that was edited.
    StringGrid* other = edited == hex_grid ? ascii_grid : hex_grid;
    other->set_selection(target.col, target.row);
    edited->set_selection(target.col, target.row);
}

void MainWindow::commit_open_editor() {
    if (hex_editor->isVisible()) {
        commit_hex_editor();
    } else if (ascii_editor->isVisible()) {
        commit_ascii_editor();
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (keyboard_event(watched, event)) {
        return true;
    }
    // Any loss of focus commits what the field holds; Escape (which hides
    // the field first) is the one way to abandon an edit.
    if (event->type() == QEvent::FocusOut && (watched == hex_editor || watched == ascii_editor)) {
        commit_open_editor();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tarvello
