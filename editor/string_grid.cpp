/*
 * Draws a grid of short texts, keeps one current cell and shows both to assistive technology. Text
 * comes through cell(), from cell_source when that is set and from the stored strings otherwise,
 * and display_text() maps it for painting and accessibility alike. Mouse and keyboard input is
 * first signalled to the outside, may then be refused by on_select_cell, and ends in
 * move_current(), which repaints both cells and announces the change. Painting gathers plain cells
 * into one glyph run and falls back to drawText for the rest. Storage and accessible children
 * share one row-by-row cell index.
 */
#include "editor/string_grid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QGlyphRun>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace tarvello {

namespace {

// Grid cells as seen by assistive technology. A cell has no QObject of its
// own; it reads everything live from its grid, so the texts written by a
// page draw need no bookkeeping here.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCellAccessible(StringGrid* grid, int col, int row) : grid_(grid), col_(col), row_(row) {}

    // Worked out on each call, because a client may hold on to a cell after its row was taken away
    // or its grid destroyed.
    bool isValid() const override {
        return grid_ && col_ < grid_->col_count() && row_ < grid_->row_count();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QAccessibleInterface* table = parent();
        return table ? table->window() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return grid_ ? QAccessible::queryAccessibleInterface(grid_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!grid_ || (t != QAccessible::Name && t != QAccessible::Value))
            return QString();
        return grid_->display_text(col_, row_);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!grid_)
            return QRect();
        // Clients expect screen coordinates, while cell_rect() is relative to the grid, so the
        // corner is mapped and the size kept.
        const QRect local = grid_->cell_rect(col_, row_);
        return QRect(grid_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State st;
        if (!grid_)
            return st;
        st.selectable = true;
        st.focusable = true;
        st.disabled = !grid_->isEnabled();
        st.invisible = !grid_->isVisible();
        const bool current = isSelected();
        // The current cell counts as selected even without the keyboard; focused also needs the
        // grid itself to have the focus.
        st.selected = current;
        st.focused = current && grid_->hasFocus();
        return st;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override {
        return grid_ && grid_->col() == col_ && grid_->row() == row_;
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return col_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    // Becomes null when the grid is destroyed, which is why the methods that read the grid test it
    // first.
    QPointer<StringGrid> grid_;
    int col_;
    int row_;
};

// The grid as a table: every cell a child, in row order, and the current
// cell as the one selected cell.
class StringGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit StringGridAccessible(StringGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}

    // The cells were registered with Qt by id in cellAt() and belong to no QObject that would take
    // them along, so they are removed here.
    ~StringGridAccessible() override {
        for (QAccessible::Id id : std::as_const(cells_))
            QAccessible::deleteAccessibleInterface(id);
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    int childCount() const override { return grid()->col_count() * grid()->row_count(); }
    QAccessibleInterface* child(int index) const override {
        const int cols = grid()->col_count();
        if (index < 0 || index >= childCount() || cols == 0)
            return nullptr;
        // Undoes the row-by-row numbering: with 16 columns, index 35 is row 35 / 16 = 2 and column
        // 35 % 16 = 3.
        return cellAt(index / cols, index % cols);
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        // The cast is needed because tableCellInterface() is not const; the cell is only read.
        auto* cell = const_cast<QAccessibleInterface*>(iface)->tableCellInterface();
        if (!cell || cell->table() != this)
            return -1;
        return cell->rowIndex() * grid()->col_count() + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Takes a screen position; cell_at() answers (-1, -1) off the cells, so testing x alone is
        // enough.
        const QPoint cell = grid()->cell_at(grid()->mapFromGlobal(QPoint(x, y)));
        return cell.x() < 0 ? nullptr : cellAt(cell.y(), cell.x());
    }
    QAccessibleInterface* focusChild() const override {
        return grid()->hasFocus() ? cellAt(grid()->row(), grid()->col()) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Makes a cell's interface the first time it is asked for and returns the same one afterwards,
    // so clients see a stable identity. Positions outside the grid give null.
    QAccessibleInterface* cellAt(int row, int column) const override {
        StringGrid* g = grid();
        if (row < 0 || row >= g->row_count() || column < 0 || column >= g->col_count())
            return nullptr;
        // The key depends on the column count but not on the row count, so cells already handed
        // out keep their key when rows are added or removed.
        const int index = row * g->col_count() + column;
        auto it = cells_.constFind(index);
        if (it != cells_.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto* cell = new GridCellAccessible(g, column, row);
        // Registering gives the interface to Qt's cache and yields the id kept here; later calls
        // turn that id back into the interface.
        cells_.insert(index, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    int selectedCellCount() const override { return 1; }
    QList<QAccessibleInterface*> selectedCells() const override {
        return {cellAt(grid()->row(), grid()->col())};
    }
    QString columnDescription(int) const override { return QString(); }
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return grid()->col_count(); }
    int rowCount() const override { return grid()->row_count(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    // The selection is always one cell, moved by the user or by the editor.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Cells read their text live; rows added or taken away by a window
    // that grows are counted live too.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    StringGrid* grid() const { return static_cast<StringGrid*>(widget()); }

    mutable QHash<int, QAccessible::Id> cells_;
};

// Qt offers every object that needs an interface to the installed factories. Null means "not mine"
// and lets Qt go on looking.
QAccessibleInterface* stringGridAccessibleFactory(const QString& className, QObject* object) {
    if (object && object->isWidgetType() &&
        className == QLatin1String(StringGrid::staticMetaObject.className()))
        return new StringGridAccessible(static_cast<StringGrid*>(object));
    return nullptr;
}

} // namespace

// Negative counts become 0. The size of cells_ is computed from cols_ and rows_, so both must be
// declared before it in the class.
StringGrid::StringGrid(int col_count, int row_count, QWidget* parent)
    : QWidget(parent), cols_(std::max(col_count, 0)), rows_(std::max(row_count, 0)),
      cells_(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_)) {
    // A static initialiser runs once, so the first grid installs the factory for all later ones.
    static const bool factory_installed = [] {
        QAccessible::installFactory(&stringGridAccessibleFactory);
        return true;
    }();
    (void)factory_installed;

    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background with this set, so paintEvent() has to fill the whole
    // dirty area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StringGrid::set_default_col_width(int width) {
    col_width_ = std::max(width, 0);
    update();
}

void StringGrid::set_default_row_height(int height) {
    row_height_ = std::max(height, 0);
    update();
}

void StringGrid::set_grid_line_width(int width) {
    line_width_ = std::max(width, 0);
    update();
}

void StringGrid::set_vertical_lines_only(bool on) {
    vertical_only_ = on;
    update();
}

// The bounds test to pass before cell_index() is used on cells_, as neither cell_index() nor
// cell_rect() checks its arguments.
bool StringGrid::is_cell(int col, int row) const {
    return col >= 0 && col < cols_ && row >= 0 && row < rows_;
}

// Grid lines lie to the right of and below each cell, so they add to the
// step from one cell to the next. Without horizontal lines the rows touch.
int StringGrid::col_stride() const {
    return col_width_ + line_width_;
}

int StringGrid::row_stride() const {
    // With a height of 20 and lines of 1 the step is 21, or 20 when only vertical lines are drawn.
    return row_height_ + (vertical_only_ ? 0 : line_width_);
}

// Texts are stored row after row. The operands are widened first, so the product is not computed
// in int.
std::size_t StringGrid::cell_index(int col, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
           static_cast<std::size_t>(col);
}

void StringGrid::set_row_count(int rows) {
    rows = std::max(rows, 0);
    if (rows == rows_)
        return;
    const int old_rows = rows_;
    rows_ = rows;
    // As rows are stored one after another, this adds empty rows at the end or cuts the last ones
    // off, and every remaining text stays in its cell.
    cells_.resize(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_));
    // The current cell follows the last row up without asking on_select_cell. With no rows left it
    // rests at 0, which is_cell() rejects, so users of the current cell must still test it.
    if (cur_row_ >= rows_)
        cur_row_ = std::max(rows_ - 1, 0);
    update();
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(
            this, rows > old_rows ? QAccessibleTableModelChangeEvent::RowsInserted
                                  : QAccessibleTableModelChangeEvent::RowsRemoved);
        // Growing from 16 to 20 rows reports rows 16 to 19 as inserted; shrinking from 20 to 16
        // reports the same range as removed.
        event.setFirstRow(std::min(rows, old_rows));
        event.setLastRow(std::max(rows, old_rows) - 1);
        QAccessible::updateAccessibility(&event);
    }
}

QString StringGrid::cell(int col, int row) const {
    if (!is_cell(col, row))
        return QString();
    // A source takes the place of the stored texts altogether, and set_cell() then does nothing.
    // The source is asked only for cells inside the grid.
    if (cell_source)
        return cell_source(col, row);
    return cells_[cell_index(col, row)];
}

// Repaints a range of rows, needed with cell_source because the grid cannot notice that the
// source's texts changed. A last_row that is negative or too large means the final row: (5, -1) on
// 16 rows covers 5 to 15. An empty grid ends with last_row -1 and returns.
void StringGrid::refresh(int first_row, int last_row) {
    if (last_row < 0 || last_row >= rows_)
        last_row = rows_ - 1;
    first_row = std::max(first_row, 0);
    if (first_row > last_row)
        return;
    // Whole strides are covered, so the grid lines below the rows are repainted with them.
    update(QRect(0, first_row * row_stride(), width(), (last_row - first_row + 1) * row_stride()));
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(first_row);
        event.setLastRow(last_row);
        event.setFirstColumn(0);
        event.setLastColumn(cols_ - 1);
        QAccessible::updateAccessibility(&event);
    }
}

void StringGrid::set_cell(int col, int row, const QString& text) {
    if (!is_cell(col, row) || cell_source)
        return;
    QString& slot = cells_[cell_index(col, row)];
    // Rewriting the same text costs neither a repaint nor an accessibility event, so callers may
    // write a full page each time.
    if (slot == text)
        return;
    slot = text;
    update(cell_rect(col, row));
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(row);
        event.setLastRow(row);
        event.setFirstColumn(col);
        event.setLastColumn(col);
        QAccessible::updateAccessibility(&event);
    }
}

// Only what is shown passes through glyph_mapper; cell() still returns the text as it was given.
QString StringGrid::display_text(int col, int row) const {
    const QString text = cell(col, row);
    return glyph_mapper ? glyph_mapper(text) : text;
}

// Swaps characters without a visible form for the placeholder: below 0x20, 0x7F to 0x9F, and the
// soft hyphen 0xAD. Each is replaced one for one, so the length stays the same; 0x41 remains "A"
// while 0x0A is replaced.
QString StringGrid::latin1_glyph(const QString& text) {
    QString shown = text;
    for (QChar& ch : shown) {
        const char16_t code = ch.unicode();
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0xAD)
            ch = QChar(control_placeholder);
    }
    return shown;
}

// For moves made by the program: on_select_cell is not asked and clicked is not emitted. Cells
// outside the grid are ignored.
void StringGrid::set_selection(int col, int row) {
    if (!is_cell(col, row))
        return;
    move_current(col, row);
}

// The rectangle leaves out the grid lines: with a width of 20 and lines of 1, column 3 starts at
// 63 and ends before its line at 83.
QRect StringGrid::cell_rect(int col, int row) const {
    return QRect(col * col_stride(), row * row_stride(), col_width_, row_height_);
}

QPoint StringGrid::cell_at(const QPoint& pos) const {
    // A point on a grid line belongs to the cell before the line.
    if (pos.x() < 0 || pos.y() < 0 || col_stride() <= 0 || row_stride() <= 0)
        return QPoint(-1, -1);
    // Negative positions had to go first, since -5 / 21 is 0 and would hit column 0; the stride
    // test keeps the divisor above zero.
    const int col = pos.x() / col_stride();
    const int row = pos.y() / row_stride();
    if (!is_cell(col, row))
        return QPoint(-1, -1);
    return QPoint(col, row);
}

// The path for keyboard moves. It is true only when the current cell really changed, so a step off
// the edge, such as column -1, is refused and does not wrap.
bool StringGrid::try_move_to(int col, int row) {
    if (!is_cell(col, row) || (col == cur_col_ && row == cur_row_))
        return false;
    if (on_select_cell && !on_select_cell(col, row))
        return false;
    move_current(col, row);
    return true;
}

// The one place where the current cell moves to a chosen position. Callers must have checked that
// the cell exists; a move to the same cell does nothing.
void StringGrid::move_current(int col, int row) {
    if (col == cur_col_ && row == cur_row_)
        return;
    // The old cell is marked for repainting before the fields change, as its position is lost
    // afterwards.
    update(cell_rect(cur_col_, cur_row_));
    cur_col_ = col;
    cur_row_ = row;
    update(cell_rect(cur_col_, cur_row_));

    if (QAccessible::isActive()) {
        QAccessibleEvent selection(this, QAccessible::Selection);
        // The child number must match StringGridAccessible::child(), which counts row by row as
        // cell_index() does.
        selection.setChild(static_cast<int>(cell_index(col, row)));
        QAccessible::updateAccessibility(&selection);
        if (hasFocus())
            announce_focus();
    }
}

// Tells assistive technology that the focus is on the current cell.
void StringGrid::announce_focus() {
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(static_cast<int>(cell_index(cur_col_, cur_row_)));
    QAccessible::updateAccessibility(&focus);
}

// Only drops the cached glyphs; glyph_for() builds them again from the current font at the next
// paint that needs them.
void StringGrid::reset_glyphs() {
    glyphs_ready_ = false;
    raw_font_ = QRawFont();
    latin1_glyphs_.clear();
    other_glyphs_.clear();
}

// A default Glyph, index 0, tells append_glyphs() to leave the text to drawText. That covers an
// invalid raw font, half of a surrogate pair, and characters the font lacks, for which fonts use
// glyph 0.
StringGrid::Glyph StringGrid::look_up_glyph(char16_t ch) const {
    const QChar qch(ch);
    quint32 index = 0;
    // Goes in as the room for indexes and comes back as the number found.
    int count = 1;
    if (!raw_font_.isValid() || qch.isSurrogate() ||
        !raw_font_.glyphIndexesForChars(&qch, 1, &index, &count) || count != 1 || index == 0)
        return Glyph{};
    QPointF advance;
    raw_font_.advancesForGlyphIndexes(&index, &advance, 1);
    return Glyph{index, advance.x()};
}

// The first call after a font change fills the table for all codes below 256; others are looked up
// when first met. Finish with the returned reference before the next call, as append_glyphs()
// does, since that call may insert into other_glyphs_.
const StringGrid::Glyph& StringGrid::glyph_for(char16_t ch) {
    if (!glyphs_ready_) {
        raw_font_ = QRawFont::fromFont(font());
        latin1_glyphs_.resize(256);
        for (char16_t code = 0; code < 256; ++code)
            latin1_glyphs_[code] = look_up_glyph(code);
        glyphs_ready_ = true;
    }
    if (ch < 256)
        return latin1_glyphs_[ch];
    // Failed lookups are stored as well, so a character the font lacks is searched for once per
    // font.
    auto it = other_glyphs_.find(ch);
    if (it == other_glyphs_.end())
        it = other_glyphs_.insert(ch, look_up_glyph(ch));
    return *it;
}

// Adds a cell's text to the shared run, all of it or nothing. False means a glyph is missing or
// the text is too wide, and the caller must draw the cell with clipping instead.
bool StringGrid::append_glyphs(const QString& text, const QRect& cell, qreal baseline,
                               QList<quint32>& indexes, QList<QPointF>& positions) {
    const qsizetype start = indexes.size();
    qreal x = cell.left() + 2;
    for (QChar ch : text) {
        const Glyph& glyph = glyph_for(ch.unicode());
        // QRect::right() is left + width - 1, hence the + 1. In a cell at 0 with width 20, glyphs
        // of advance 9 end at 11 and 20 and fit; a third would end at 29 and does not.
        if (glyph.index == 0 || x + glyph.advance > cell.right() + 1) {
            // Takes back only this cell's glyphs; those of earlier cells lie before start.
            indexes.resize(start);
            positions.resize(start);
            return false;
        }
        indexes.append(glyph.index);
        positions.append(QPointF(x, baseline));
        x += glyph.advance;
    }
    return true;
}

// Paints in a fixed order: background, marked cells, the glyph run of the others, grid lines, and
// last the current cell, so that its fill or outline lies on top.
void StringGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    // A disabled grid keeps its text readable: the address column is
    // disabled for good and is read all the time. It only shows no current
    // cell, as there is nothing the user could select in it.
    const QPalette::ColorGroup group = QPalette::Active;
    const QPalette& pal = palette();
    const QColor base = pal.color(group, QPalette::Base);
    const QColor text = pal.color(group, QPalette::Text);
    const QColor highlight = pal.color(group, QPalette::Highlight);
    const QColor highlighted_text = pal.color(group, QPalette::HighlightedText);

    painter.fillRect(dirty, base);
    if (cols_ == 0 || rows_ == 0 || col_stride() <= 0 || row_stride() <= 0)
        return;

    const int first_col = std::max(dirty.left() / col_stride(), 0);
    // Only cells touching the dirty area are visited. When that area lies wholly past the last
    // column, first_col exceeds last_col and the loops do not run.
    const int last_col = std::min(dirty.right() / col_stride(), cols_ - 1);
    const int first_row = std::max(dirty.top() / row_stride(), 0);
    const int last_row = std::min(dirty.bottom() / row_stride(), rows_ - 1);

    // Text starts two pixels in from the cell's left edge, centred in its
    // height; whatever does not fit is clipped at the cell's border.
    const QFontMetrics metrics = fontMetrics();
    // With a row height of 20, a font height of 16 and an ascent of 13, the baseline lies (20 -
    // 16) / 2 + 13 = 15 below the cell's top.
    const int baseline_offset = (row_height_ - metrics.height()) / 2 + metrics.ascent();
    const bool current_visible = is_cell(cur_col_, cur_row_) && isEnabled();
    // With the keyboard the current cell is filled; without it only
    // outlined, over its text in the normal colour, so the other grid's
    // mirror of the cell never looks like the place typing goes.
    const bool current_filled = current_visible && hasFocus();

    // The slower path, for text that needs clipping or a colour of its own. Saving and restoring
    // keeps its clip and pen from affecting what is painted next.
    auto drawAsText = [&](const QRect& rect, const QString& shown, const QColor& colour) {
        painter.save();
        painter.setClipRect(rect);
        painter.setPen(colour);
        painter.drawText(QPoint(rect.left() + 2, rect.top() + baseline_offset), shown);
        painter.restore();
    };

    QList<quint32> indexes;
    QList<QPointF> positions;
    const int cells = (last_col - first_col + 1) * (last_row - first_row + 1);
    // Two glyphs a cell is a starting size, not a limit; longer texts make the lists grow.
    indexes.reserve(cells * 2);
    positions.reserve(cells * 2);
    for (int row = first_row; row <= last_row; ++row) {
        for (int col = first_col; col <= last_col; ++col) {
            // Drawn at the end on its highlight, so its text is not gathered here.
            if (current_filled && col == cur_col_ && row == cur_row_)
                continue;
            const QString shown = display_text(col, row);
            const QRect rect = cell_rect(col, row);
            // Marked cells are drawn at once, because the glyph run is painted in a single colour
            // and theirs differs.
            if (marked && isEnabled() && marked(col, row)) {
                painter.fillRect(rect, highlight);
                if (!shown.isEmpty())
                    drawAsText(rect, shown, highlighted_text);
                continue;
            }
            if (shown.isEmpty())
                continue;
            // The positions are already in widget coordinates, which is why the run is later drawn
            // at the origin.
            if (!append_glyphs(shown, rect, rect.top() + baseline_offset, indexes, positions))
                drawAsText(rect, shown, text);
        }
    }
    if (!indexes.isEmpty()) {
        QGlyphRun run;
        // A filled index list means glyph_for() has run since the last reset, so raw_font_ is the
        // font the indexes belong to.
        run.setRawFont(raw_font_);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        painter.setPen(text);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }

    if (line_width_ > 0) {
        const QColor line = pal.color(group, QPalette::Mid);
        // Lines end with the cells or the widget, whichever comes first, and do not run on into
        // empty space.
        const int bottom = std::min(rows_ * row_stride(), height());
        const int right = std::min(cols_ * col_stride(), width());
        for (int col = first_col; col <= last_col; ++col)
            painter.fillRect(col * col_stride() + col_width_, 0, line_width_, bottom, line);
        if (!vertical_only_) {
            for (int row = first_row; row <= last_row; ++row)
                painter.fillRect(0, row * row_stride() + row_height_, right, line_width_, line);
        }
    }

    if (!current_visible)
        return;
    const QRect current = cell_rect(cur_col_, cur_row_);
    if (!current.intersects(dirty))
        return;
    if (!current_filled) {
        painter.save();
        painter.setPen(QPen(highlight, 2));
        painter.setBrush(Qt::NoBrush);
        // A pen of width 2 reaches one pixel to each side of its path, so moving the path in by 1
        // keeps the outline inside the cell, where updates of cell_rect() repaint it.
        painter.drawRect(QRectF(current).adjusted(1, 1, -1, -1));
        painter.restore();
        return;
    }
    painter.fillRect(current, highlight);
    const QString shown = display_text(cur_col_, cur_row_);
    if (!shown.isEmpty())
        drawAsText(current, shown, highlighted_text);
    {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = current;
        option.backgroundColor = highlight;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void StringGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint target = cell_at(event->position().toPoint());
    if (target.x() < 0)
        return;
    // A slot may destroy the grid, so members are touched after the signal only if this is still
    // set.
    QPointer<StringGrid> self(this);
    // Sent before on_select_cell is asked, so receivers also hear of presses on cells that are
    // then refused.
    emit cell_pressed(target.x(), target.y(), event->modifiers());
    if (!self)
        return;
    if (on_select_cell && !on_select_cell(target.x(), target.y()))
        return;
    move_current(target.x(), target.y());
    // Emitted even when the cell was already current, unlike the keyboard path, which emits it
    // only after a real move.
    emit clicked();
}

void StringGrid::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no button of its own, so the buttons held down are tested instead.
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Dragging leaves the current cell alone and only reports the cell under the mouse, again for
    // each move within the same cell.
    const QPoint target = cell_at(event->position().toPoint());
    if (target.x() >= 0)
        emit cell_dragged(target.x(), target.y());
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double-click selects like any press; the
    // double-click then acts on whatever cell is current, which is the old
    // one when the veto refused the cell under the mouse.
    QPointer<StringGrid> self(this);
    mousePressEvent(event);
    if (!self || event->button() != Qt::LeftButton)
        return;
    const QPoint target = cell_at(event->position().toPoint());
    emit double_clicked();
    // Carries the cell under the mouse, which may differ from the current one; double_clicked is
    // sent even off the cells.
    if (self && target.x() >= 0)
        emit cell_double_clicked(target.x(), target.y());
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    QPointer<StringGrid> self(this);
    // key_down reports each key first, then on_key may take it, and only what is left moves the
    // current cell.
    emit key_down(key, event->modifiers());
    // A handler may have turned the page and reset the selection, or
    // closed the window; the grid's own handling starts from what is there
    // now.
    if (!self)
        return;
    if (on_key && on_key(event)) {
        event->accept();
        return;
    }

    int col = cur_col_;
    int row = cur_row_;
    switch (key) {
    case Qt::Key_Left:
        --col;
        break;
    case Qt::Key_Right:
        ++col;
        break;
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Home:
        col = 0;
        break;
    case Qt::Key_End:
        col = cols_ - 1;
        break;
    // Page keys stay within the rows of the grid and keep the column; turning to other data is
    // left to key_down or on_key.
    case Qt::Key_PageUp:
        row = 0;
        break;
    case Qt::Key_PageDown:
        row = rows_ - 1;
        break;
    default:
        // The base class ignores the key, so it travels on to the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted even if the cell cannot move, so an arrow key at the edge does not reach the
    // parent.
    event->accept();
    if (try_move_to(col, row))
        emit clicked();
}

void StringGrid::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The current cell changes from an outline to a fill with the focus, so it has to be repainted
    // here and in focusOutEvent().
    update(cell_rect(cur_col_, cur_row_));
    if (QAccessible::isActive() && is_cell(cur_col_, cur_row_))
        announce_focus();
}

void StringGrid::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update(cell_rect(cur_col_, cur_row_));
}

void StringGrid::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        // Cached indexes and advances belong to the old font and would draw wrong shapes with the
        // new one.
        reset_glyphs();
        update();
        break;
    // These changes leave the glyphs valid; paintEvent() reads the colours and the enabled state
    // afresh, so a repaint is enough.
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        update();
        break;
    default:
        break;
    }
}

} // namespace tarvello
