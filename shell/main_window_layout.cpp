// The main window's size: it starts at the size its layout was drawn for,
// with sixteen rows, and can grow (or be maximised). The columns keep their
// places and widths; the grids take the extra height, with as many rows as
// fit, and the bottom row of status panels and page buttons stays at the
// bottom. A scroll bar beside the characters moves over the whole image.
#include "shell/main_window.h"

#include "editor/image_view.h"
#include "editor/string_grid.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace tarvello {

namespace {

// Where the controls lie at the start size; everything at or below the
// bottom row's top moves down with the window's extra height.
constexpr int bottom_row_top = 346;
constexpr int row_height = 16;
constexpr int start_rows = 16;

} // namespace

QSize MainWindow::start_client_size() {
    return {632, 382};
}

void MainWindow::build_scroll_bar() {
    // In the strip to the right of the sixteen character cells, which the
    // character column has spare at its width.
    scroll_bar = new QScrollBar(Qt::Vertical, centralWidget());
    const QRect ascii = ascii_grid->geometry();
    const int cells_right = ascii.left() + 16 * ascii_grid->default_col_width();
    scroll_bar->setGeometry(cells_right, ascii.top(), start_client_size().width() - cells_right,
                            ascii.height() - 1);
    scroll_bar->setAccessibleName(QStringLiteral("Rows of the image"));
    scroll_bar->setFocusPolicy(Qt::NoFocus);
    scroll_bar->setEnabled(false);
    ascii_grid->resize(cells_right - ascii.left(), ascii.height());
    connect(scroll_bar, &QScrollBar::valueChanged, this, [this](int row) {
        if (row != view->first_row()) {
            commit_open_editor();
            view->set_first_row(row);
        }
    });
    show_scroll_range();
}

void MainWindow::show_scroll_range() {
    if (scroll_bar == nullptr) {
        return;
    }
    const QSignalBlocker quiet(scroll_bar);
    scroll_bar->setRange(0, static_cast<int>(view->last_first_row()));
    scroll_bar->setPageStep(view->rows_shown());
    scroll_bar->setSingleStep(1);
    scroll_bar->setValue(static_cast<int>(view->first_row()));
    scroll_bar->setEnabled(view->last_first_row() > 0);
}

void MainWindow::lay_out_client() {
    QWidget* client = centralWidget();
    if (client == nullptr || scroll_bar == nullptr) {
        return;
    }
    const QSize start = start_client_size();
    const int extra = std::max(client->height() - start.height(), 0);
    const int rows = start_rows + extra / row_height;
    if (rows != view->rows_shown()) {
        // An open edit is stored where it was before the rows move.
        commit_open_editor();
    }
    // The grids reach down to the bottom row, however many pixels are
    // left under their last whole row.
    for (StringGrid* grid : {address_grid, hex_grid, ascii_grid}) {
        const int start_height = grid == address_grid ? 281 : 265;
        grid->resize(grid->width(), start_height + extra);
    }
    scroll_bar->resize(scroll_bar->width(), ascii_grid->height() - 1);
    for (QWidget* w :
         {static_cast<QWidget*>(hardware_panel), static_cast<QWidget*>(first_page_button),
          static_cast<QWidget*>(previous_page_button), static_cast<QWidget*>(next_page_button),
          static_cast<QWidget*>(last_page_button), static_cast<QWidget*>(find_button),
          static_cast<QWidget*>(data_size_panel)}) {
        w->move(w->x(), bottom_row_top + extra);
    }
    view->set_rows_shown(rows);
    show_page_buttons();
}

} // namespace tarvello
