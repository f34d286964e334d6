#pragma once

#include "image/formats/data_file.h"
#include "shell/held_command.h"

#include <QMainWindow>
#include <QPalette>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QKeyEvent;
class QScrollBar;
class QTimer;
class QUndoStack;
class QWheelEvent;

namespace tarvello {

class EditTools;
class ImageView;
class StringGrid;
class TarvelloApp;
class TypingRun;

// Settings and answer of one of the main window's two file dialogs.
struct FileDialog {
    QString title;
    QString filter;          // Qt name filters joined by ";;": "All images (*.dat ...);;..."
    QString file_name;       // proposed name on entry, chosen path on confirm
    QString folder;          // where it opens: the folder of the last load or save, if any
    QString selected_filter; // the filter shown on entry, the one chosen on confirm
    bool save = false;
};

// The main window: toolbar, menu, status panels and the hex editor grids.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(TarvelloApp& app);
    ~MainWindow() override;

    // --- toolbar -------------------------------------------------------------
    QPushButton* exit_button = nullptr;       // Exit
    QPushButton* load_button = nullptr;       // Load
    QPushButton* save_button = nullptr;       // Save
    QPushButton* empty_test_button = nullptr; // Empty test
    QPushButton* read_button = nullptr;       // Read
    QPushButton* write_button = nullptr;      // Write
    QPushButton* compare_button = nullptr;    // Compare
    QPushButton* type_button = nullptr;       // Type
    QFrame* type_panel = nullptr;
    QLabel* chip_type_caption = nullptr; // "Current Type:"
    QLabel* chip_type_label = nullptr;   // chip type name
    QLabel* data_status_label = nullptr; // data status
    // --- headers and grids -----------------------------------------------------
    QFrame* address_header = nullptr;
    QFrame* data_header = nullptr;
    QFrame* ascii_header = nullptr;
    QLabel* address_title = nullptr;
    QLabel* dec_title = nullptr;
    QLabel* hex_title = nullptr;
    QLabel* data_title = nullptr;
    // Under DATA, level with DEC and HEX: where the image's data lies
    // ("Data: $E000–$FFFF"), empty until there is an image.
    QLabel* data_extent_label = nullptr;
    QLabel* ascii_title = nullptr;
    StringGrid* address_grid = nullptr; // address column
    StringGrid* hex_grid = nullptr;     // hex bytes
    StringGrid* ascii_grid = nullptr;   // characters
    QLineEdit* hex_editor = nullptr;    // hex overlay editor
    QLineEdit* ascii_editor = nullptr;  // character overlay editor
    // The grids as one view of the image model: first row, rows shown,
    // cursor and range.
    ImageView* view = nullptr;
    // Every change to the image made here, for Undo and Redo.
    QUndoStack* undo_stack = nullptr;
    // Beside the characters: the rows of the whole image.
    QScrollBar* scroll_bar = nullptr;
    // --- bottom row --------------------------------------------------------------
    QFrame* hardware_panel = nullptr;
    QFrame* hardware_bevel = nullptr;
    QLabel* hardware_status_label = nullptr;     // hardware status
    QPushButton* first_page_button = nullptr;    // first page
    QPushButton* previous_page_button = nullptr; // previous page
    QPushButton* next_page_button = nullptr;     // next page
    QPushButton* last_page_button = nullptr;     // last page
    QPushButton* find_button = nullptr;          // find
    QFrame* data_size_panel = nullptr;
    QFrame* data_size_bevel = nullptr;
    QLabel* data_size_caption = nullptr;
    QLabel* data_size_label = nullptr; // data size
    // --- menu ------------------------------------------------------------------------
    QMenu* data_menu = nullptr;
    QAction* load_action = nullptr;
    QAction* save_action = nullptr;
    QAction* checksum_action = nullptr;
    QMenu* recent_menu = nullptr; // "Recent files": the last files loaded or saved
    QAction* clear_recent_action = nullptr;
    QAction* exit_action = nullptr;
    // Edit: undo, redo, find, go to, fill, copy, paste (main_window_edit.cpp).
    QMenu* edit_menu = nullptr;
    QAction* undo_action = nullptr;
    QAction* redo_action = nullptr;
    QAction* search_action = nullptr;        // Find, Ctrl+F
    QAction* find_next_action = nullptr;     // F3
    QAction* find_previous_action = nullptr; // Shift+F3
    QAction* fill_action = nullptr;
    QAction* copy_action = nullptr;
    QAction* paste_action = nullptr;
    EditTools* edit_tools = nullptr;
    QMenu* eprom_menu = nullptr;
    QAction* empty_test_action = nullptr;
    QAction* read_action = nullptr;
    QAction* write_action = nullptr;
    QAction* compare_action = nullptr;
    QAction* type_action = nullptr;
    QAction* about_action = nullptr;
    QAction* find_action = nullptr; // Go to address: Edit menu, Ctrl+G
    // --- non-visual ------------------------------------------------------------------
    FileDialog open_dialog;
    FileDialog save_dialog;
    QTimer* splash_timer = nullptr;

    // --- creation, size, close -----------------------------------------------------
    void create();
    // The client area at the start, which is also its smallest size: the
    // layout with sixteen rows.
    static QSize start_client_size();
    // Places the grids, the scroll bar and the bottom row for the client
    // area's size, with as many rows as fit (main_window_layout.cpp).
    void lay_out_client();
    // The scroll bar's range and place after the image or the view moved.
    void show_scroll_range();
    // The close handler: grants the close only when close_allowed is true.
    // Returns whether it was granted.
    bool grant_close();
    // Requests the main window to close, as Exit does after its guard.
    void request_close();

    // --- buffer access ---------------------------------------------------------------
    std::uint8_t byte_at(std::int32_t offset) const;
    // One byte stored as one undoable edit.
    void set_byte(std::int32_t offset, std::uint8_t value);

    // --- page display and editing --------------------------------------------------
    // Redraws from the model, the cursor on the first cell shown.
    void show_page();
    // The view from `row` on (cut so that the last rows fill it), the
    // cursor on `cursor` or the first cell shown.
    void show_rows_from(std::int32_t row, std::int32_t cursor = -1);
    std::int32_t first_row() const;
    // The paging buttons after the view moved.
    void show_page_buttons();
    void open_hex_editor();
    void open_ascii_editor();
    QString filter_hex_text(const QString& text) const;

    // --- data files --------------------------------------------------------------------
    void load_file();
    // Loads the named file with the same checks as Load, without a dialog.
    // `format` detect: the content decides.
    void load_path(const QString& path, ImageFormat format = ImageFormat::detect);
    // A file dropped on the window or a recent file: loaded through the
    // unsaved-data guard, as Load is.
    void load_named_file(const QString& path);
    // An entry of "Recent files": a file that is gone is dropped from the
    // list with a message; any other is loaded as load_named_file does.
    void open_recent_file(const QString& path);
    // Rebuilds the "Recent files" menu from the settings.
    void show_recent_files();
    // Saves to a name chosen in the save dialog, in the format of the filter
    // chosen there (or, for "All images", of the name's extension). Returns
    // true when the save completed.
    bool save_file(const QString& file_name);
    bool run_file_dialog(FileDialog& dialog);

    // --- state shown in the window ---------------------------------------------------
    void show_data_status(const QString& text, const QColor& background);
    // The image is as it was loaded, read or saved: the status says so, and
    // the undo stack's clean point is set here, so that undoing back to it
    // (or redoing forward to it) shows this status again and counts the
    // image as saved.
    void show_clean_status(const QString& text, const QColor& background);
    // After a file load or chip read: Save and the grids, and Write and
    // Compare when `chip_commands` is true.
    void enable_after_image(bool chip_commands);
    // Where the image came from ("Intel HEX, 3 records, 0x0000-0x1FFF"),
    // shown with its checksums in the Data size panel's tooltip.
    void show_image_origin(const QString& origin);
    // The tooltip again, after the image changed.
    void show_image_checksums();
    // The title, after the image's file or its unsaved state changed.
    void show_title();
    // The file the image now belongs to (loaded or saved), empty for a chip
    // read; shown in the title.
    void show_image_file(const QString& path);
    // The text of the Checksum command: the whole image and, when it is
    // larger than the chip, the part that fits the current chip type.
    QString checksum_report() const;
    // The open overlay editor, if any, commits, and the keyboard it had goes
    // back to its grid. Every command that ends the program or replaces the
    // image calls it first, so a typed byte is never dropped or lost unasked.
    void commit_open_editor();

    // --- command handlers --------------------------------------------------------------
    void exit_command();
    void load_command();
    void save_command();
    void checksum_command();
    void empty_test_command();
    void read_command();
    void write_command();
    void compare_command();
    void type_command();
    void previous_page();
    void next_page();
    void first_page();
    void last_page();
    void find_command();
    void about_command();
    void end_splash();

    // --- grid and editor events ----------------------------------------------------
    void hex_grid_clicked();
    void ascii_grid_clicked();
    // A double-click edits the cell under the pointer.
    void grid_double_clicked(StringGrid* grid, int col, int row);
    // A key on a data grid: the typing run, Enter for the cell editor,
    // the moves through the image. True when taken.
    bool grid_key(StringGrid* grid, QKeyEvent* event);
    bool hex_cell_selectable(int col, int row);
    bool ascii_cell_selectable(int col, int row);
    void hex_editor_changed();
    void commit_hex_editor();
    void commit_ascii_editor();

    // Where the keyboard goes when the window is enabled or activated again
    // (after the splash, a dialog, a message, another program's window):
    // back to the widget that had it when it left, if that can still take
    // it. Qt would otherwise give it to the first toolbar button, Exit,
    // where a stray Space ended the program. Without such a widget it goes
    // to the hex grid, or with no image (the grids disabled) to the client
    // area: the shortcuts work, Tab reaches the buttons, and no key runs a
    // command by itself.
    void return_keyboard();
    // Makes `widget` the keyboard's place now and after the next dialog
    // (a new image, a found address: the hex grid).
    void return_keyboard_to(QWidget* widget);

    // After a chip command's board check: while the board does not answer
    // the hardware status says "NO HARDWARE!" in red; when it answers again
    // the status the detection found comes back.
    void show_board_answer(bool answers);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What the hardware status showed before the board stopped answering.
    bool board_lost_ = false;
    QString answered_text_;
    QString answered_tip_;
    QPalette answered_palette_;
    bool answered_fill_ = false;

    // The widget that had the keyboard when it last left this window.
    QPointer<QWidget> keyboard_home_;
    QMetaObject::Connection focus_watch_;

    // The dialog the keyboard belongs to while the window is disabled: the
    // visible, enabled window kept above this one, or none.
    QWidget* window_in_charge() const;

    void build_controls();
    void build_scroll_bar();
    void build_menu();
    void build_edit_menu();
    // The Edit menu's commands follow the image: offered once there is one.
    void enable_edit_commands(bool on);
    // Shortcuts, page keys, wheel and typing into cells (main_window_keys.cpp).
    void build_keyboard();
    // The keyboard's and the wheel's share of eventFilter: true when the
    // event was taken.
    bool keyboard_event(QObject* watched, QEvent* event);
    bool key_press(QObject* watched, QKeyEvent* event);
    // Escape in a cell editor: closed without a commit.
    void abandon_edit();
    // Hides a cell editor; the keyboard it had goes back to its grid.
    void close_editor(QLineEdit* editor, StringGrid* grid);
    void wheel_turn(QWheelEvent* event);
    void build_recent_menu();
    void probe_board();
    // The guard in front of Exit, Load and Read: holds the command in the
    // quit dialog when it would lose unsaved edits. Returns true when held.
    bool hold_if_unsaved(const QString& caption, HeldCommand command);
    // The guard in front of ending the program: false when the quit dialog
    // now holds the Exit; true when nothing unsaved can be lost.
    bool exit_guard_passes();
    // Opens a cell editor over the cursor's cell of its grid.
    void open_editor(QLineEdit* editor, StringGrid* grid);
    // After a commit: the cursor on the next byte (it stays on the last).
    void step_cursor(std::int32_t offset);
    // The model's signals: status, size, checksums follow the image.
    void follow_model();
    // Undo or redo reached the clean point (`clean`) or left it.
    void follow_clean_point(bool clean);

    TarvelloApp& app_;
    std::unique_ptr<TypingRun> typing_;
    // The byte the open cell editor edits, fixed when it opened.
    std::int32_t edit_offset_ = -1;
    QString image_origin_;
    QString image_file_;
    // What the data status showed at the undo stack's clean point.
    QString clean_status_text_;
    QColor clean_status_background_;
    bool close_requested_ = false;
    bool closed_ = false;
    // Wheel turns not yet a whole notch (touchpads send small steps).
    int wheel_rest_ = 0;
};

} // namespace tarvello
