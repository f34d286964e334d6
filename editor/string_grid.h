#pragma once

#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <vector>

namespace tarvello {

// A small painted grid of text cells with the events the editor needs:
// a select-cell veto, a click on every user move of the current cell, a
// double-click, and key-down before the grid's own key handling. Cells
// hold text, or are read from a cell source when one is set (the editor's
// grids read the image model, so they keep no copy of a byte); how a
// cell's text is painted can be changed with a glyph mapper (the ASCII
// grid shows a visible glyph for control codes while the cell keeps the
// byte itself). The current cell is filled with the selection colour while
// the grid has the keyboard and only outlined while it has not, so the
// grid that takes the typing is plain to see. No scroll bars, no fixed
// rows or columns.
class StringGrid : public QWidget {
    Q_OBJECT
public:
    StringGrid(int col_count, int row_count, QWidget* parent = nullptr);

    int col_count() const { return cols_; }
    int row_count() const { return rows_; }
    // A window that grows shows more rows; the cells of new rows start
    // empty, and the current cell stays inside.
    void set_row_count(int rows);

    void set_default_col_width(int width);
    void set_default_row_height(int height);
    int default_col_width() const { return col_width_; }
    int default_row_height() const { return row_height_; }
    // Width of the lines between cells; 0 draws none.
    void set_grid_line_width(int width);
    // Draw only the vertical lines between columns.
    void set_vertical_lines_only(bool on);

    QString cell(int col, int row) const;
    // Repaints only that cell. Ignored while a cell source is set.
    void set_cell(int col, int row, const QString& text);
    // Where the cells' texts come from instead of the grid's own store.
    std::function<QString(int col, int row)> cell_source;
    // Cells painted as part of a selected range (besides the current cell).
    std::function<bool(int col, int row)> marked;
    // The source's texts changed: repaint rows first .. last (all with
    // the defaults) and tell assistive technology.
    void refresh(int first_row = 0, int last_row = -1);

    // The current cell (the selection is always a single cell).
    int col() const { return cur_col_; }
    int row() const { return cur_row_; }
    // Sets the selection from program code: the select-cell veto is not
    // consulted and no click is raised.
    void set_selection(int col, int row);

    // Asked before the user's mouse or keys make a cell current; returning
    // false keeps the current cell where it is.
    std::function<bool(int col, int row)> on_select_cell;
    // Offered every key press after key_down; returning true takes the key,
    // and the grid does not move its current cell for it (the editor moves
    // through the whole image, not only the rows shown).
    std::function<bool(QKeyEvent* event)> on_key;
    // Maps a cell's text to what is painted; by default the text itself.
    std::function<QString(const QString& text)> glyph_mapper;

    // The text of a cell as painted and as read out by assistive
    // technology: the glyph mapper's form of the cell text.
    QString display_text(int col, int row) const;

    // A glyph mapper for a grid whose cells hold one Latin-1 character per
    // byte: printable characters stay as they are; control codes (0x00 to
    // 0x1F, 0x7F to 0x9F) and the soft hyphen, which fonts draw as nothing,
    // become a visible placeholder so that no byte looks like a blank cell.
    static QString latin1_glyph(const QString& text);
    // The placeholder latin1_glyph paints for a byte without a glyph of its
    // own. It is not a Latin-1 character, so it never looks like a real
    // byte value.
    static constexpr char16_t control_placeholder = u'\u25AB';

    // Rectangle of cell (col, row) in this widget's coordinates.
    QRect cell_rect(int col, int row) const;
    // Cell under a point, or (-1, -1).
    QPoint cell_at(const QPoint& pos) const;

signals:
    // The user moved the current cell (mouse or cursor keys).
    void clicked();
    void double_clicked();
    // A press of the left button on a cell and a move with it held, with
    // the cell under the pointer, whether or not the veto lets it become
    // current (the editor selects ranges with them).
    void cell_pressed(int col, int row, Qt::KeyboardModifiers modifiers);
    void cell_dragged(int col, int row);
    // A double-click, with the cell under the pointer.
    void cell_double_clicked(int col, int row);
    // Raised for every key press before the grid applies its own handling
    // of the key. `key` is the Qt key code.
    void key_down(int key, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool try_move_to(int col, int row);
    void move_current(int col, int row);
    bool is_cell(int col, int row) const;
    // Position of a cell in row order: its slot in cells_ and its index as
    // an accessible child.
    std::size_t cell_index(int col, int row) const;
    void announce_focus();
    int col_stride() const;
    int row_stride() const;

    // Painting goes through the font's glyphs directly: a page draw paints
    // over 500 short texts, and laying each out as text costs several times
    // the whole draw budget. A cell whose text does not fit its cell or has
    // a character the font lacks is painted as ordinary text instead.
    struct Glyph {
        quint32 index = 0; // 0: the font has no glyph for the character
        qreal advance = 0;
    };
    Glyph look_up_glyph(char16_t ch) const;
    const Glyph& glyph_for(char16_t ch);
    bool append_glyphs(const QString& text, const QRect& cell, qreal baseline,
                       QList<quint32>& indexes, QList<QPointF>& positions);
    void reset_glyphs();

    int cols_;
    int rows_;
    int col_width_ = 64;
    int row_height_ = 24;
    int line_width_ = 1;
    bool vertical_only_ = false;
    int cur_col_ = 0;
    int cur_row_ = 0;
    std::vector<QString> cells_;

    QRawFont raw_font_;
    bool glyphs_ready_ = false;
    std::vector<Glyph> latin1_glyphs_;
    QHash<char16_t, Glyph> other_glyphs_;
};

} // namespace tarvello
