// The main window itself: its layout of toolbar, type panel, grids, editors,
// status row and menu, its start-up state, and the rules for its size and
// for closing it. The commands live beside it, one file per concern:
// main_window_board.cpp (hardware status and chip commands),
// main_window_files.cpp (load, save and the unsaved-data guard),
// main_window_paging.cpp (page display, paging, find) and
// main_window_editing.cpp (the grids and the cell editors).
#include "shell/main_window.h"

#include "editor/image_view.h"
#include "editor/string_grid.h"
#include "editor/typing_run.h"
#include "operations/progress_window.h"
#include "shell/image_file_dialog.h"
#include "shell/tarvello_app.h"
#include "widgets/latin1_text.h"
#include "widgets/ui_style.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>

namespace tarvello {

namespace {

QFrame* make_panel(QWidget* parent, int x, int y, int w, int h, QFrame::Shape shape,
                   QFrame::Shadow shadow, int line_width = 1) {
    auto* panel = new QFrame(parent);
    panel->setGeometry(x, y, w, h);
    panel->setFrameShape(shape);
    panel->setFrameShadow(shadow);
    panel->setLineWidth(line_width);
    // Panels keep the desktop's face colour on the grey window.
    QPalette face = panel->palette();
    face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    panel->setPalette(face);
    panel->setAutoFillBackground(true);
    // The panels only hold labels and bevels and take no input.
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    return panel;
}

// A grid of the editor: rows 16 pixels high, the fixed-pitch bold font,
// disabled until there is data to show.
StringGrid* make_grid(QWidget* parent, int cols, int rows, const QRect& geometry, int col_width,
                      const QString& accessible_name) {
    auto* grid = new StringGrid(cols, rows, parent);
    grid->setGeometry(geometry);
    grid->set_default_col_width(col_width);
    grid->set_default_row_height(16);
    grid->setFont(modern_font(13, true));
    grid->setAccessibleName(accessible_name);
    grid->setEnabled(false);
    return grid;
}

} // namespace

MainWindow::MainWindow(TarvelloApp& app) : QMainWindow(nullptr), app_(app) {
    show_title();
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/icons/program.png")));
    // A data file dragged here from a file manager loads as Load does.
    setAcceptDrops(true);
    setFont(modern_font(13, true));
    // The hints (and the hardware status reason) show even while another
    // window has the focus.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    build_controls();
    build_menu();
    build_keyboard();
    // Where the keyboard was when it left the window (to a dialog, another
    // program, or nowhere as the window was disabled): it goes back there.
    focus_watch_ = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget* old_focus, QWidget* new_focus) {
                               if (old_focus != nullptr && old_focus->window() == this &&
                                   (new_focus == nullptr || new_focus->window() != this)) {
                                   keyboard_home_ = old_focus;
                               }
                           });

    // Both dialogs offer the image formats; the open dialog starts with an
    // empty name, so that no pattern hides the HEX and S-record files.
    const QString filters = image_file_filters().join(QStringLiteral(";;"));
    open_dialog.title = QStringLiteral("Load Data");
    open_dialog.filter = filters;
    open_dialog.selected_filter = image_file_filters().first();
    save_dialog.title = QStringLiteral("Save Data");
    save_dialog.filter = filters;
    save_dialog.selected_filter = image_file_filters().first();
    save_dialog.file_name = QStringLiteral("eprom.dat");
    save_dialog.save = true;

    splash_timer = new QTimer(this);
    splash_timer->setInterval(1500);
    splash_timer->setSingleShot(false);
    connect(splash_timer, &QTimer::timeout, this, &MainWindow::end_splash);

    create();
    // Centred at the start size, which the layout only knows once it is
    // first activated; centring before would leave it above the middle.
    layout()->activate();
    resize(minimumSizeHint());
    center_on_screen(this);
}

MainWindow::~MainWindow() {
    // Cut before the child widgets go: their destruction moves the focus,
    // and the typing run this window owns is gone before them.
    disconnect(focus_watch_);
    // The undo stack clears itself as it goes, after the labels: the clean
    // point it reports then must find no window to show it in.
    undo_stack->disconnect(this);
    for (QWidget* w : std::initializer_list<QWidget*>{centralWidget(), hex_grid, ascii_grid,
                                                      address_grid, hex_editor, ascii_editor}) {
        w->removeEventFilter(this);
    }
}

void MainWindow::build_controls() {
    auto* client = new QWidget(this);
    client->setMinimumSize(start_client_size());
    client->resize(start_client_size());
    // Its size decides how many rows the grids show.
    client->installEventFilter(this);
    client->setAutoFillBackground(true);
    QPalette grey = client->palette();
    grey.setColor(QPalette::Window, colour_grey);
    client->setPalette(grey);
    setCentralWidget(client);

    // Toolbar.
    exit_button = make_icon_button(client, 0, 0, 37, 41, {}, {}, QStringLiteral("Exit"));
    {
        // Two images: the second is shown while the button is disabled.
        QIcon icon;
        icon.addFile(QStringLiteral(":/icons/exit.png"), {}, QIcon::Normal);
        icon.addFile(QStringLiteral(":/icons/exit_disabled.png"), {}, QIcon::Disabled);
        exit_button->setIcon(icon);
        exit_button->setIconSize(QSize(28, 28));
    }
    load_button = make_icon_button(client, 36, 0, 49, 41, {}, QStringLiteral(":/icons/load.png"),
                                   QStringLiteral("Load Data"));
    save_button = make_icon_button(client, 84, 0, 49, 41, {}, QStringLiteral(":/icons/save.png"),
                                   QStringLiteral("Save Data"));
    empty_test_button =
        make_icon_button(client, 132, 0, 67, 41, {}, QStringLiteral(":/icons/empty_test.png"),
                         QStringLiteral("Empty Test"));
    read_button = make_icon_button(client, 198, 0, 67, 41, {}, QStringLiteral(":/icons/read.png"),
                                   QStringLiteral("Read Eprom"));
    write_button = make_icon_button(client, 264, 0, 67, 41, {}, QStringLiteral(":/icons/write.png"),
                                    QStringLiteral("Write Eprom"));
    compare_button =
        make_icon_button(client, 330, 0, 67, 41, {}, QStringLiteral(":/icons/compare.png"),
                         QStringLiteral("Compare Eprom"));
    type_button = make_icon_button(client, 396, 0, 67, 41, {}, QStringLiteral(":/icons/type.png"),
                                   QStringLiteral("Type Selection"));
    save_button->setEnabled(false);
    write_button->setEnabled(false);
    compare_button->setEnabled(false);

    type_panel = make_panel(client, 462, 0, 171, 41, QFrame::Panel, QFrame::Raised, 2);
    {
        QPalette yellow = type_panel->palette();
        yellow.setColor(QPalette::Window, colour_yellow);
        type_panel->setPalette(yellow);
    }
    chip_type_caption = make_label(type_panel, QStringLiteral("Current Type:"), 16, 2, 89, 19);
    chip_type_caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    chip_type_caption->setFont(arial_font(13, true));
    chip_type_label = make_label(type_panel, QStringLiteral("2764"), 110, 2, 43, 17);
    chip_type_label->setFont(arial_font(13, true));
    data_status_label = make_label(type_panel, QStringLiteral("NO DATA LOADED"), 0, 20, 169, 20);
    data_status_label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    data_status_label->setFont(arial_font(15, true));
    set_label_colours(data_status_label, colour_red, colour_lime);

    // Grids. The header panels are raised above them afterwards: the
    // address header covers the first row of the address column, so its
    // rows 1 to 16 stand level with the data rows.
    address_grid = make_grid(client, 2, 18, {0, 66, 111, 281}, 54, QStringLiteral("Addresses"));
    address_grid->set_vertical_lines_only(true);
    hex_grid = make_grid(client, 16, 16, {110, 82, 351, 265}, 21, QStringLiteral("Data in hex"));
    hex_grid->set_grid_line_width(0);
    ascii_grid =
        make_grid(client, 16, 16, {460, 82, 173, 265}, 10, QStringLiteral("Data as characters"));
    ascii_grid->set_grid_line_width(0);
    ascii_grid->glyph_mapper = &StringGrid::latin1_glyph;
    // No tooltip over the data: it would hide the bytes being read. How to
    // edit is told to assistive technology instead.
    hex_grid->setAccessibleDescription(
        QStringLiteral("Type hex digits to change bytes, two to a byte; Enter or a double-click "
                       "edits one byte; Shift with the arrow keys or the mouse selects"));
    ascii_grid->setAccessibleDescription(
        QStringLiteral("Type characters to change bytes, one to a byte; Enter or a double-click "
                       "edits one byte; Shift with the arrow keys or the mouse selects"));

    view = new ImageView(app_.image_model, address_grid, hex_grid, ascii_grid, this);
    undo_stack = new QUndoStack(this);
    typing_ = std::make_unique<TypingRun>(
        *view, [this](std::int32_t offset, std::uint8_t value) { set_byte(offset, value); });
    follow_model();

    hex_grid->on_select_cell = [this](int c, int r) { return hex_cell_selectable(c, r); };
    ascii_grid->on_select_cell = [this](int c, int r) { return ascii_cell_selectable(c, r); };
    connect(hex_grid, &StringGrid::clicked, this, &MainWindow::hex_grid_clicked);
    connect(ascii_grid, &StringGrid::clicked, this, &MainWindow::ascii_grid_clicked);
    for (StringGrid* grid : {hex_grid, ascii_grid}) {
        grid->on_key = [this, grid](QKeyEvent* event) { return grid_key(grid, event); };
        connect(grid, &StringGrid::cell_double_clicked, this,
                [this, grid](int c, int r) { grid_double_clicked(grid, c, r); });
        // A click ends the typing run and puts the cursor on the cell;
        // with Shift, or dragged, it selects the bytes from the cursor.
        connect(grid, &StringGrid::cell_pressed, this,
                [this](int c, int r, Qt::KeyboardModifiers modifiers) {
                    typing_->end();
                    if (view->holds_data(c, r)) {
                        view->set_cursor(view->offset_of(c, r),
                                         modifiers.testFlag(Qt::ShiftModifier));
                    }
                });
        connect(grid, &StringGrid::cell_dragged, this, [this](int c, int r) {
            if (view->holds_data(c, r)) {
                view->set_cursor(view->offset_of(c, r), true);
            }
        });
    }
    connect(view, &ImageView::first_row_changed, this, [this] {
        show_page_buttons();
        show_scroll_range();
    });

    address_header = make_panel(client, 0, 40, 111, 43, QFrame::Box, QFrame::Plain);
    address_title = make_label(address_header, QStringLiteral("ADDRESS"), 24, 6);
    dec_title = make_label(address_header, QStringLiteral("DEC"), 14, 24);
    hex_title = make_label(address_header, QStringLiteral("HEX"), 68, 24);
    data_header = make_panel(client, 110, 40, 351, 43, QFrame::Box, QFrame::Plain);
    data_title = make_label(data_header, QStringLiteral("DATA"), 150, 6);
    // The row under DATA holds nothing else, and a ROM linked at $E000
    // shows 0xFF fill on its first pages: this says where to look. Centred
    // under DATA, wide enough for "Data: $E000–$FFFF" and "Data: none".
    data_extent_label =
        make_label(data_header, QString(), 0, 24, 2 * data_title->x() + data_title->width(), 16);
    data_extent_label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    data_extent_label->setAccessibleName(QStringLiteral("Data extent"));
    ascii_header = make_panel(client, 460, 40, 173, 43, QFrame::Box, QFrame::Plain);
    ascii_title = make_label(ascii_header, QStringLiteral("ASCII"), 68, 6);

    // Overlay editors, hidden until an edit starts.
    hex_editor = new QLineEdit(client);
    hex_editor->setGeometry(110, 82, 25, 21);
    hex_editor->setMaxLength(2);
    hex_editor->setFocusPolicy(Qt::ClickFocus);
    hex_editor->setAccessibleName(QStringLiteral("Byte in hex"));
    hex_editor->hide();
    ascii_editor = new QLineEdit(client);
    ascii_editor->setGeometry(460, 82, 17, 21);
    ascii_editor->setMaxLength(1);
    ascii_editor->setAccessibleName(QStringLiteral("Byte as character"));
    ascii_editor->hide();
    for (QLineEdit* e : {hex_editor, ascii_editor}) {
        e->setTextMargins(0, 0, 0, 0);
        e->setContentsMargins(0, 0, 0, 0);
        e->installEventFilter(this);
    }
    connect(hex_editor, &QLineEdit::textChanged, this, [this] { hex_editor_changed(); });
    connect(ascii_editor, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Only characters with an 8-bit code can be stored in a byte.
        for (QChar ch : text) {
            if (ch.unicode() > 0xFF) {
                ascii_editor->setText(QString());
                return;
            }
        }
    });
    connect(hex_editor, &QLineEdit::returnPressed, this, [this] { hex_grid->setFocus(); });
    connect(ascii_editor, &QLineEdit::returnPressed, this, [this] { ascii_grid->setFocus(); });

    // Bottom row.
    hardware_panel = make_panel(client, 0, 346, 271, 37, QFrame::Panel, QFrame::Sunken);
    hardware_panel->setFont(arial_font(13, true));
    hardware_panel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    hardware_bevel = new QFrame(hardware_panel);
    hardware_bevel->setGeometry(4, 4, 259, 27);
    hardware_bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    hardware_bevel->setAttribute(Qt::WA_TransparentForMouseEvents);
    hardware_status_label =
        make_label(hardware_panel, QStringLiteral(" WRONG HARDWARE !      "), 44, 10, 166, 16);
    hardware_status_label->setFont(arial_font(13, true));
    hardware_status_label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    first_page_button =
        make_icon_button(client, 268, 346, 41, 37, {}, QStringLiteral(":/icons/first.png"),
                         QStringLiteral("First page"));
    previous_page_button =
        make_icon_button(client, 308, 346, 39, 37, {}, QStringLiteral(":/icons/previous.png"),
                         QStringLiteral("Previous page"));
    next_page_button =
        make_icon_button(client, 346, 346, 39, 37, {}, QStringLiteral(":/icons/next.png"),
                         QStringLiteral("Next page"));
    last_page_button =
        make_icon_button(client, 384, 346, 39, 37, {}, QStringLiteral(":/icons/last.png"),
                         QStringLiteral("Last page"));
    find_button = make_icon_button(client, 422, 346, 39, 37, {}, QStringLiteral(":/icons/find.png"),
                                   QStringLiteral("Go to address"));
    for (QPushButton* b : {first_page_button, previous_page_button, next_page_button,
                           last_page_button, find_button}) {
        b->setFont(QFont(QStringLiteral("Small Fonts")));
        b->setIconSize(QSize(22, 22));
    }

    data_size_panel = make_panel(client, 460, 346, 173, 37, QFrame::Panel, QFrame::Sunken);
    data_size_panel->setFont(arial_font(13, true));
    data_size_bevel = new QFrame(data_size_panel);
    data_size_bevel->setGeometry(4, 4, 161, 27);
    data_size_bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    data_size_caption = make_label(data_size_panel, QStringLiteral("Data size:"), 16, 10);
    data_size_label = make_label(data_size_panel, QString(), 94, 10, 41, 16);

    address_header->raise();
    data_header->raise();
    ascii_header->raise();
    hex_editor->raise();
    ascii_editor->raise();
    build_scroll_bar();

    // The buttons leave the keyboard focus where it is, so a click on one
    // does not end an edit by itself. Commit the open editor when a button is
    // clicked, before its command turns the page (which would put
    // the byte at another address) or loads, saves or exits without it.
    for (QPushButton* b : {exit_button, load_button, save_button, empty_test_button, read_button,
                           write_button, compare_button, type_button, first_page_button,
                           previous_page_button, next_page_button, last_page_button, find_button}) {
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QPushButton::clicked, this, [this] { commit_open_editor(); });
    }
    // Connected first, so it runs before the command of the button.
    connect(exit_button, &QPushButton::clicked, this, &MainWindow::exit_command);
    connect(load_button, &QPushButton::clicked, this, &MainWindow::load_command);
    connect(save_button, &QPushButton::clicked, this, &MainWindow::save_command);
    connect(empty_test_button, &QPushButton::clicked, this, &MainWindow::empty_test_command);
    connect(read_button, &QPushButton::clicked, this, &MainWindow::read_command);
    connect(write_button, &QPushButton::clicked, this, &MainWindow::write_command);
    connect(compare_button, &QPushButton::clicked, this, &MainWindow::compare_command);
    connect(type_button, &QPushButton::clicked, this, &MainWindow::type_command);
    connect(previous_page_button, &QPushButton::clicked, this, &MainWindow::previous_page);
    connect(next_page_button, &QPushButton::clicked, this, &MainWindow::next_page);
    connect(first_page_button, &QPushButton::clicked, this, &MainWindow::first_page);
    connect(last_page_button, &QPushButton::clicked, this, &MainWindow::last_page);
    connect(find_button, &QPushButton::clicked, this, &MainWindow::find_command);
}

void MainWindow::build_menu() {
    QMenuBar* bar = menuBar();
    bar->setFont(arial_font(13));
    data_menu = bar->addMenu(QStringLiteral("&Data"));
    load_action = data_menu->addAction(QStringLiteral("&Load"), this, &MainWindow::load_command);
    save_action = data_menu->addAction(QStringLiteral("&Save"), this, &MainWindow::save_command);
    checksum_action =
        data_menu->addAction(QStringLiteral("&Checksum"), this, &MainWindow::checksum_command);
    build_recent_menu();
    exit_action = data_menu->addAction(QStringLiteral("&Exit"), this, &MainWindow::exit_command);
    eprom_menu = bar->addMenu(QStringLiteral("&Eprom"));
    empty_test_action =
        eprom_menu->addAction(QStringLiteral("&Empty test"), this, &MainWindow::empty_test_command);
    read_action = eprom_menu->addAction(QStringLiteral("&Read"), this, &MainWindow::read_command);
    write_action =
        eprom_menu->addAction(QStringLiteral("&Write"), this, &MainWindow::write_command);
    compare_action =
        eprom_menu->addAction(QStringLiteral("&Compare"), this, &MainWindow::compare_command);
    type_action = eprom_menu->addAction(QStringLiteral("&Type"), this, &MainWindow::type_command);
    about_action = bar->addAction(QStringLiteral("&Info"));
    connect(about_action, &QAction::triggered, this, &MainWindow::about_command);
    save_action->setEnabled(false);
    checksum_action->setEnabled(false);
    write_action->setEnabled(false);
    compare_action->setEnabled(false);
}

// --- creation, size, close ----------------------------------------------------

void MainWindow::create() {
    app_.image.allocate(app_.allocator);
    app_.image.close_allowed = true;
    app_.image.data_saved = true;
    app_.image.data_loaded = false;
    app_.image.data_size = 8192;
    data_size_label->setText(QStringLiteral("0"));
    undo_stack->clear();
    // The type chosen in the last run (2764 in the first): the user
    // usually works with the same chips from one session to the next.
    app_.programmer.chip_type = app_.settings.chip_type();
    // With the simulated board and no type chosen yet, the chip in its
    // socket: a newcomer's first write then goes to the chip that is there.
    if (!app_.settings.chip_type_chosen() && app_.opened_port.simulated) {
        if (const auto simulated = chip_type_from_name(app_.opened_port.simulated_chip)) {
            app_.programmer.chip_type = *simulated;
        }
    }
    chip_type_label->setText(latin1_text(chip_name(app_.programmer.chip_type)));
    show_rows_from(0);
    probe_board();
    app_.programmer.reset_programmer();
    splash_timer->start();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if ((event->type() == QEvent::EnabledChange && isEnabled()) ||
        (event->type() == QEvent::ActivationChange && isActiveWindow() && isEnabled())) {
        return_keyboard();
    }
    // A click on the greyed window (its title bar, say) makes the window
    // manager activate it, and the keys then went to a window that takes
    // none while the dialog above it waited for them. Hand the activation
    // back to that dialog, as a modal dialog's toolkit does.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isEnabled()) {
        if (QPointer<QWidget> dialog = window_in_charge()) {
            QTimer::singleShot(0, dialog, [dialog] {
                dialog->raise();
                dialog->activateWindow();
            });
        }
    }
}

QWidget* MainWindow::window_in_charge() const {
    const QWindow* own = windowHandle();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && w->isVisible() && w->isEnabled() && w->windowHandle() != nullptr &&
            w->windowHandle()->transientParent() == own) {
            return w;
        }
    }
    return nullptr;
}

bool MainWindow::grant_close() {
    if (!app_.image.close_allowed) {
        return false;
    }
    app_.image.release();
    return true;
}

void MainWindow::request_close() {
    close_requested_ = true;
    close();
    close_requested_ = false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->ignore();
        return;
    }
    if (app_.busy()) {
        // A chip loop is running: ending the program now would leave a
        // half-programmed chip and a board with its voltages on.
        app_.progress_window->refuse_close();
        event->ignore();
        return;
    }
    if (!close_requested_ && !isEnabled()) {
        // A dialog has the main window disabled (the quit dialog may hold a
        // Load or Read): the close box must not change what it holds.
        event->ignore();
        return;
    }
    // The close box, the window menu or the session ending: the same guard
    // as Exit, so unsaved edits are never dropped without asking, and a
    // byte still in the cell editor counts as one.
    commit_open_editor();
    if (!close_requested_ && !exit_guard_passes()) {
        event->ignore();
        return;
    }
    if (!grant_close()) {
        event->ignore();
        return;
    }
    closed_ = true;
    event->accept();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this) {
            w->hide();
        }
    }
    QCoreApplication::quit();
}

} // namespace tarvello
