/*
 * Shows a window of the image's rows in three grids and moves one cursor, with an optional range,
 * through the image. The grids get their cell texts through callbacks that work out the image
 * offset from first_row_, so a change of first_row_ is followed by a refresh of all three. The
 * cursor is an image offset, turned into a grid cell only when the selection is placed. The
 * model's signals bring in edits and new images. An anchor_ of -1 means that no range is open.
 */
#include "editor/image_view.h"

#include "editor/page_view.h"
#include "editor/string_grid.h"
#include "image/image_model.h"
#include "widgets/latin1_text.h"

#include <QKeyEvent>

#include <algorithm>

namespace tarvello {

ImageView::ImageView(ImageModel& model, StringGrid* address_grid, StringGrid* hex_grid,
                     StringGrid* ascii_grid, QObject* parent)
    : QObject(parent), model_(model), address_grid_(address_grid), hex_grid_(hex_grid),
      ascii_grid_(ascii_grid) {
    hex_grid_->cell_source = [this](int c, int r) { return hex_text(c, r); };
    ascii_grid_->cell_source = [this](int c, int r) { return ascii_text(c, r); };
    address_grid_->cell_source = [this](int c, int r) { return address_text(c, r); };
    const auto marked = [this](int c, int r) {
        const std::int32_t a = offset_of(c, r);
        // Both ends belong to the range. The cursor's own cell is left out because the grids
        // already show it as their selection.
        return has_range() && a >= range_first() && a <= range_last() && a != cursor_;
    };
    hex_grid_->marked = marked;
    ascii_grid_->marked = marked;
    connect(&model_, &ImageModel::contents_changed, this, &ImageView::contents_changed);
    connect(&model_, &ImageModel::reset, this, &ImageView::model_reset);
}

void ImageView::set_rows_shown(int rows) {
    rows = std::max(rows, 1);
    if (rows == rows_) {
        return;
    }
    rows_ = rows;
    hex_grid_->set_row_count(rows);
    ascii_grid_->set_row_count(rows);
    // Two rows more than the data grids: address_text leaves row 0 and the last row blank.
    address_grid_->set_row_count(rows + 2);
    const std::int32_t keep = cursor_;
    first_row_ = clamp_first_row(first_row_);
    // Passing has_range() keeps an open range open. The call also scrolls if fewer rows would hide
    // the cursor.
    set_cursor(keep, has_range());
    refresh();
    emit first_row_changed(first_row_);
}

std::int32_t ImageView::total_rows() const {
    // Rounds up so that a part-filled last row counts: at 16 bytes a row, 33 bytes take (33 + 15)
    // / 16 = 3 rows.
    return model_.loaded() ? (model_.size() + row_bytes - 1) / row_bytes : 0;
}

std::int32_t ImageView::last_first_row() const {
    return std::max<std::int32_t>(total_rows() - rows_, 0);
}

std::int32_t ImageView::clamp_first_row(std::int32_t row) const {
    return std::clamp<std::int32_t>(row, 0, last_first_row());
}

std::int32_t ImageView::last_offset() const {
    // An empty image gives 0, not -1, which keeps the upper bound of the clamps from falling below
    // their lower bound.
    return std::max<std::int32_t>(model_.size() - 1, 0);
}

void ImageView::set_first_row(std::int32_t row) {
    row = clamp_first_row(row);
    if (row == first_row_) {
        return;
    }
    // Taken before first_row_ changes, so that the cursor keeps its place on the screen. At 16
    // bytes a row, scrolling from row 0 to row 4 moves a cursor at 37 to 64 + 37 = 101, or to the
    // last byte if the image ends sooner.
    const std::int32_t place = cursor_ - first_offset();
    first_row_ = row;
    anchor_ = -1;
    cursor_ = std::clamp<std::int32_t>(first_offset() + place, 0, last_offset());
    refresh();
    place_current_cells();
    emit first_row_changed(first_row_);
    emit cursor_moved(cursor_);
}

void ImageView::show_from(std::int32_t row, std::int32_t cursor) {
    first_row_ = clamp_first_row(row);
    anchor_ = -1;
    // A negative cursor asks for the first byte shown. Any other is only clamped to the image and
    // may lie outside the rows shown.
    cursor_ = cursor < 0 ? first_offset() : std::clamp<std::int32_t>(cursor, 0, last_offset());
    refresh();
    place_current_cells();
    emit first_row_changed(first_row_);
    emit cursor_moved(cursor_);
}

std::int32_t ImageView::offset_of(int col, int row) const {
    return first_offset() + row * row_bytes + col;
}

bool ImageView::holds_data(int col, int row) const {
    // The column is checked by itself because a column of row_bytes would otherwise name the first
    // byte of the next row.
    return col >= 0 && col < row_bytes && row >= 0 && row < rows_ &&
           model_.holds(offset_of(col, row));
}

QString ImageView::hex_text(int col, int row) const {
    if (!model_.loaded()) {
        return QString();
    }
    if (!holds_data(col, row)) {
        return QStringLiteral(" ");
    }
    const std::int32_t a = offset_of(col, row);
    // The byte being typed shows the text entered so far instead of the stored value.
    if (a == typing_offset_) {
        return typing_text_;
    }
    return latin1_text(hex_byte_form(model_.byte_at(a)));
}

QString ImageView::ascii_text(int col, int row) const {
    if (!holds_data(col, row)) {
        return QString();
    }
    return QString(QChar(model_.byte_at(offset_of(col, row))));
}

QString ImageView::address_text(int col, int row) const {
    // Row 0 of the address column lies under its header; row r + 1 is the
    // address of data row r.
    if (!model_.loaded() || row < 1 || row > rows_ || col < 0 || col > 1) {
        return QString();
    }
    const std::int32_t a = first_offset() + (row - 1) * row_bytes;
    if (!model_.holds(a)) {
        return QStringLiteral(" ");
    }
    return latin1_text(col == 0 ? dec_address_form(a) : hex_address_form(a));
}

void ImageView::set_cursor(std::int32_t offset, bool extend) {
    offset = std::clamp<std::int32_t>(offset, 0, last_offset());
    // Only the first extending step sets the anchor, from the cursor before it moves; later steps
    // keep it, so the range grows and shrinks from one fixed end.
    if (extend && anchor_ < 0) {
        anchor_ = cursor_;
    }
    // Remembered before the anchor is dropped, so that closing a range also repaints the grids and
    // clears its marks.
    const bool had_range = has_range();
    if (!extend) {
        anchor_ = -1;
    }
    cursor_ = offset;
    const std::int32_t row = offset / row_bytes;
    if (row < first_row_) {
        first_row_ = clamp_first_row(row);
        refresh();
        emit first_row_changed(first_row_);
    } else if (row >= first_row_ + rows_) {
        // Scrolls just far enough: with 16 rows shown from row 0, a cursor in row 20 makes 20 - 16
        // + 1 = 5 the first row.
        first_row_ = clamp_first_row(row - rows_ + 1);
        refresh();
        emit first_row_changed(first_row_);
    } else if (had_range || has_range()) {
        hex_grid_->refresh();
        ascii_grid_->refresh();
    }
    place_current_cells();
    emit cursor_moved(cursor_);
}

std::int32_t ImageView::range_first() const {
    return has_range() ? std::min(anchor_, cursor_) : cursor_;
}

std::int32_t ImageView::range_last() const {
    return has_range() ? std::max(anchor_, cursor_) : cursor_;
}

void ImageView::clear_range() {
    if (has_range()) {
        anchor_ = -1;
        hex_grid_->refresh();
        ascii_grid_->refresh();
    }
    anchor_ = -1;
}

void ImageView::set_typing(std::int32_t offset, const QString& text) {
    const std::int32_t before = typing_offset_;
    typing_offset_ = offset;
    typing_text_ = text;
    // Both the old and the new typing cell need repainting. An offset of -1, for no typing, lies
    // before the first byte shown and repaints nothing.
    for (std::int32_t a : {before, offset}) {
        if (a >= first_offset() && a < first_offset() + rows_ * row_bytes) {
            const int r = (a - first_offset()) / row_bytes;
            hex_grid_->refresh(r, r);
        }
    }
}

void ImageView::place_current_cells() {
    const std::int32_t place = cursor_ - first_offset();
    // A cursor outside the rows shown has no cell, so the grids keep the selection they had.
    if (place < 0 || place >= rows_ * row_bytes) {
        return;
    }
    const int col = place % row_bytes;
    const int row = place / row_bytes;
    ascii_grid_->set_selection(col, row);
    hex_grid_->set_selection(col, row);
}

bool ImageView::navigation_key(const QKeyEvent* event) {
    if (!model_.loaded()) {
        return false;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const std::int32_t row_start = cursor_ - cursor_ % row_bytes;
    std::int32_t target = cursor_;
    switch (event->key()) {
    case Qt::Key_Left:
        target = cursor_ - 1;
        break;
    case Qt::Key_Right:
        target = cursor_ + 1;
        break;
    case Qt::Key_Up:
        target = cursor_ - row_bytes;
        break;
    case Qt::Key_Down:
        target = cursor_ + row_bytes;
        break;
    case Qt::Key_Home:
        target = ctrl ? 0 : row_start;
        break;
    case Qt::Key_End:
        // In a short last row, End stops at the image's last byte instead of the row's last
        // column.
        target = ctrl ? last_offset() : std::min(row_start + row_bytes - 1, last_offset());
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // The view moves by the rows shown and the cursor with it, keeping
        // its place on the screen; where the view can move no further the
        // cursor still goes a page, or to the image's first or last byte.
        const int sign = event->key() == Qt::Key_PageDown ? 1 : -1;
        const std::int32_t row = clamp_first_row(first_row_ + sign * rows_);
        const std::int32_t moved = row - first_row_;
        // The view moves first, so a cursor that was on the screen is still on it when set_cursor
        // runs, and no second scroll follows.
        if (moved != 0) {
            first_row_ = row;
            refresh();
            emit first_row_changed(first_row_);
        }
        // With 16 of 20 rows shown from row 0, Page Down can move the view only 4 rows and the
        // cursor goes down 4 as well. Pressed again, the view stays and the cursor goes 16 rows,
        // clamped to the last byte.
        target = std::clamp<std::int32_t>(cursor_ + (moved != 0 ? moved : sign * rows_) * row_bytes,
                                          0, last_offset());
        break;
    }
    default:
        return false;
    }
    // Keys that would leave the image leave the cursor where it is, as at
    // an edge of the old page.
    if (target < 0 || target > last_offset()) {
        target = cursor_;
    }
    // Called even when the target is the old cursor, so a key without Shift at the image's edge
    // still closes the range.
    set_cursor(target, shift);
    return true;
}

void ImageView::refresh() {
    address_grid_->refresh();
    hex_grid_->refresh();
    ascii_grid_->refresh();
}

void ImageView::contents_changed(std::int32_t offset, std::int32_t count) {
    const std::int32_t first = std::max(offset, first_offset());
    // The changed bytes are cut to those shown, with last inclusive: with bytes 0 to 255 shown, 10
    // bytes changed at 250 give 250 to 255, which is one row to repaint.
    const std::int32_t last = std::min(offset + count, first_offset() + rows_ * row_bytes) - 1;
    if (first > last) {
        return;
    }
    const int first_grid_row = (first - first_offset()) / row_bytes;
    const int last_grid_row = (last - first_offset()) / row_bytes;
    hex_grid_->refresh(first_grid_row, last_grid_row);
    ascii_grid_->refresh(first_grid_row, last_grid_row);
}

void ImageView::model_reset() {
    // A new image (a load, a chip read) is shown from its start.
    typing_offset_ = -1;
    // set_first_row would return early if row 0 were already on top and leave the old image's
    // texts standing; show_from refreshes in either case.
    show_from(0);
}

} // namespace tarvello
