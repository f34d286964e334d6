#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

class QKeyEvent;

namespace tarvello {

class ImageModel;
class StringGrid;

// The three grids of the editor as one view of the image model: which row
// of the image is shown first, how many rows the window has room for, the
// cursor (the byte the keyboard is on) and the range selected from it. The
// grids read every text from the model through this view and keep none, so
// no cell can show a byte the image no longer holds; a cell is turned into
// an offset by the first row shown, never by where a widget lies.
class ImageView : public QObject {
    Q_OBJECT
public:
    static constexpr int row_bytes = 16;

    ImageView(ImageModel& model, StringGrid* address_grid, StringGrid* hex_grid,
              StringGrid* ascii_grid, QObject* parent = nullptr);

    ImageModel& model() { return model_; }
    const ImageModel& model() const { return model_; }

    // --- rows ---------------------------------------------------------------
    int rows_shown() const { return rows_; }
    // The data grids get `rows` rows, the address column two more (its
    // first row lies under its header, its last is never written).
    void set_rows_shown(int rows);
    std::int32_t first_row() const { return first_row_; }
    std::int32_t first_offset() const { return first_row_ * row_bytes; }
    // Rows that hold data, and the highest first row: the last rows of the
    // image fill the view rather than one byte at its top.
    std::int32_t total_rows() const;
    std::int32_t last_first_row() const;
    // Clamped to 0 .. last_first_row(). The cursor keeps its place in the
    // view (cut to the last byte), so the keyboard stays on what is shown.
    void set_first_row(std::int32_t row);
    // A page move, a load, a go-to: the view starts at `row` and the cursor
    // goes to `cursor` (its first cell when -1).
    void show_from(std::int32_t row, std::int32_t cursor = -1);

    // --- cells ----------------------------------------------------------------
    std::int32_t offset_of(int col, int row) const;
    bool holds_data(int col, int row) const;
    // The texts the grids show, from the model: two hex digits, the byte as
    // a character, the row's address; blank past the data.
    QString hex_text(int col, int row) const;
    QString ascii_text(int col, int row) const;
    QString address_text(int col, int row) const;

    // --- cursor and range ----------------------------------------------------------
    std::int32_t cursor() const { return cursor_; }
    // Moves the keyboard's byte, cut into the data, and scrolls it into
    // view; `extend` keeps the range's other end where it was (Shift).
    void set_cursor(std::int32_t offset, bool extend = false);
    // The range selected: from the anchor to the cursor, both included. A
    // single byte when nothing is selected.
    std::int32_t range_first() const;
    std::int32_t range_last() const;
    bool has_range() const { return anchor_ >= 0 && anchor_ != cursor_; }
    void clear_range();

    // The cell being typed and what it shows until its byte is stored
    // ("4_" after one digit); -1 when no cell is being typed.
    void set_typing(std::int32_t offset, const QString& text = {});

    // The cursor keys, Home/End (the row), Ctrl+Home/End (the image), Page
    // Up/Down (the rows shown), with Shift to select. True when taken.
    bool navigation_key(const QKeyEvent* event);

    // Repaints every grid from the model.
    void refresh();

signals:
    void first_row_changed(std::int32_t row);
    void cursor_moved(std::int32_t offset);

private:
    void contents_changed(std::int32_t offset, std::int32_t count);
    void model_reset();
    void place_current_cells();
    // The last offset that holds data, or 0 with none.
    std::int32_t last_offset() const;
    std::int32_t clamp_first_row(std::int32_t row) const;

    ImageModel& model_;
    StringGrid* address_grid_;
    StringGrid* hex_grid_;
    StringGrid* ascii_grid_;
    int rows_ = 16;
    std::int32_t first_row_ = 0;
    std::int32_t cursor_ = 0;
    std::int32_t anchor_ = -1;
    std::int32_t typing_offset_ = -1;
    QString typing_text_;
};

} // namespace tarvello
