// Cell editing in the main window: the grids' clicks, keys and selection
// rules, typing runs straight into the cells, the overlay editors over the
// hex and character cells, and the edits stored into the image model as
// undoable steps.
#include "shell/main_window.h"

#include "editor/cell_edit.h"
#include "editor/image_edit_command.h"
#include "editor/image_view.h"
#include "editor/page_view.h"
#include "editor/string_grid.h"
#include "editor/typing_run.h"
#include "shell/tarvello_app.h"
#include "widgets/latin1_text.h"
#include "widgets/ui_style.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QUndoStack>

namespace tarvello {

// --- text helpers ------------------------------------------------------------------

QString MainWindow::filter_hex_text(const QString& text) const {
    return latin1_text(tarvello::filter_hex_text(latin1_bytes(text)));
}

// --- grids ---------------------------------------------------------------------------

bool MainWindow::hex_cell_selectable(int col, int row) {
    return view->holds_data(col, row);
}

bool MainWindow::ascii_cell_selectable(int col, int row) {
    return view->holds_data(col, row);
}

void MainWindow::hex_grid_clicked() {
    ascii_grid->set_selection(hex_grid->col(), hex_grid->row());
}

void MainWindow::ascii_grid_clicked() {
    hex_grid->set_selection(ascii_grid->col(), ascii_grid->row());
}

void MainWindow::grid_double_clicked(StringGrid* grid, int col, int row) {
    // A blank cell stands for no byte of the image: nothing to edit there,
    // and not the cell that was current before either.
    if (!view->holds_data(col, row)) {
        return;
    }
    typing_->end();
    view->set_cursor(view->offset_of(col, row));
    grid == hex_grid ? open_hex_editor() : open_ascii_editor();
}

bool MainWindow::grid_key(StringGrid* grid, QKeyEvent* event) {
    if (grid == hex_grid ? typing_->hex_key(event) : typing_->ascii_key(event)) {
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        grid == hex_grid ? open_hex_editor() : open_ascii_editor();
        return true;
    }
    // Any move ends the run, with a lone digit stored as it stands.
    typing_->end();
    return view->navigation_key(event);
}

// --- cell editing --------------------------------------------------------------------

void MainWindow::open_hex_editor() {
    open_editor(hex_editor, hex_grid);
}

void MainWindow::open_ascii_editor() {
    open_editor(ascii_editor, ascii_grid);
}

void MainWindow::open_editor(QLineEdit* editor, StringGrid* grid) {
    typing_->end();
    const int c = grid->col();
    const int r = grid->row();
    if (!view->holds_data(c, r)) {
        return;
    }
    view->clear_range();
    edit_offset_ = view->offset_of(c, r);
    // Over the cell as the grid lays it out, wherever the grid lies now.
    const QRect cell = grid->cell_rect(c, r);
    editor->move(grid->mapTo(editor->parentWidget(), cell.topLeft()));
    editor->setVisible(true);
    editor->setText(grid->cell(c, r));
    editor->setFocus();
    editor->selectAll();
}

void MainWindow::hex_editor_changed() {
    keep_filtered(hex_editor,
                  [this](const QString& text) { return filter_hex_text(text.toUpper()); });
}

void MainWindow::commit_hex_editor() {
    const std::int32_t offset = edit_offset_;
    const std::string old_text = hex_byte_form(app_.image_model.byte_at(offset));
    const HexCommit commit = commit_hex(latin1_bytes(hex_editor->text()), old_text);
    edit_offset_ = -1;
    close_editor(hex_editor, hex_grid);
    if (commit.changed) {
        set_byte(offset, commit.value);
    }
    step_cursor(offset);
}

void MainWindow::commit_ascii_editor() {
    const std::int32_t offset = edit_offset_;
    const QString text = ascii_editor->text();
    edit_offset_ = -1;
    close_editor(ascii_editor, ascii_grid);
    if (!text.isEmpty()) {
        const auto code = static_cast<std::uint8_t>(text.at(0).unicode() & 0xFF);
        if (code != app_.image_model.byte_at(offset)) {
            set_byte(offset, code);
        }
    }
    step_cursor(offset);
}

void MainWindow::set_byte(std::int32_t offset, std::uint8_t value) {
    if (!app_.image_model.holds(offset)) {
        return;
    }
    undo_stack->push(
        new ImageEditCommand(app_.image_model, offset, {value}, QStringLiteral("Edit byte")));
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

void MainWindow::step_cursor(std::int32_t offset) {
    // The next byte, turning the view when it is the last one shown, as a
    // typing run goes on; the image's last byte keeps the cursor.
    if (app_.image_model.holds(offset + 1)) {
        view->set_cursor(offset + 1);
    } else {
        view->set_cursor(offset);
    }
}

void MainWindow::commit_open_editor() {
    typing_->end();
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
    if (event->type() == QEvent::Resize && watched == centralWidget()) {
        lay_out_client();
    }
    // Any loss of focus commits what the field holds; Escape (which hides
    // the field first) is the one way to abandon an edit. A grid that loses
    // the keyboard ends its typing run the same way.
    if (event->type() == QEvent::FocusOut) {
        if (watched == hex_editor || watched == ascii_editor) {
            commit_open_editor();
        } else if (watched == hex_grid || watched == ascii_grid) {
            typing_->end();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tarvello
