#include "shell/main_window.h"

#include "buffer/data_file.h"
#include "editor/cell_edit.h"
#include "editor/find_dialog.h"
#include "editor/page_view.h"
#include "editor/string_grid.h"
#include "operations/progress_window.h"
#include "operations/read_dialog.h"
#include "operations/type_dialog.h"
#include "operations/write_dialog.h"
#include "shell/about_box.h"
#include "shell/quit_dialog.h"
#include "shell/tarvello_app.h"
#include "shell/ui_style.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace tarvello {

namespace {

constexpr int client_width = 632;
constexpr int client_height = 382;

// Geometry of the overlay editors over the data grids.
constexpr int hex_left = 110;
constexpr int ascii_left = 460;
constexpr int grid_top = 82;
constexpr int hex_cell_width = 21;
constexpr int ascii_cell_width = 10;
constexpr int cell_height = 16;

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
    grid->setDefaultColWidth(col_width);
    grid->setDefaultRowHeight(16);
    grid->setFont(modern_font(13, true));
    grid->setAccessibleName(accessible_name);
    grid->setEnabled(false);
    return grid;
}

QString latin1_text(const std::string& text) {
    return QString::fromLatin1(text);
}

std::string latin1_bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

// "description|pattern|description|pattern" to Qt's "description;;description".
QString qt_filter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList names;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        names << (description.contains(pattern)
                      ? description
                      : description + QStringLiteral(" (") + pattern + QStringLiteral(")"));
    }
    return names.join(QStringLiteral(";;"));
}

} // namespace

MainWindow::MainWindow(TarvelloApp& app) : QMainWindow(nullptr), app_(app) {
    setWindowTitle(QStringLiteral("Tarvello"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/icons/program.png")));
    setFont(modern_font(13, true));
    // The hints (and the hardware status reason) show even while another
    // window has the focus.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    build_controls();
    build_menu();

    open_dialog.Title = QStringLiteral("Load Data");
    open_dialog.DefaultExt = QStringLiteral("dat");
    open_dialog.Filter = QStringLiteral("data file (*.dat)|*.dat|all files (*.*)|*.*");
    open_dialog.FileName = QStringLiteral("*.dat");
    save_dialog.Title = QStringLiteral("Save Data");
    save_dialog.DefaultExt = QStringLiteral("dat");
    save_dialog.Filter = QStringLiteral("default (eprom.dat)|eprom.dat|all files (*.*)|*.*");
    save_dialog.FileName = QStringLiteral("eprom.dat");
    save_dialog.save = true;

    splash_timer = new QTimer(this);
    splash_timer->setInterval(1500);
    splash_timer->setSingleShot(false);
    connect(splash_timer, &QTimer::timeout, this, &MainWindow::end_splash);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    create();
    center_on_screen(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::build_controls() {
    auto* client = new QWidget(this);
    client->setFixedSize(client_width, client_height);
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
    empty_test_button = make_icon_button(client, 132, 0, 67, 41, {}, QStringLiteral(":/icons/empty_test.png"),
                          QStringLiteral("Empty Test"));
    read_button = make_icon_button(client, 198, 0, 67, 41, {}, QStringLiteral(":/icons/read.png"),
                          QStringLiteral("Read Eprom"));
    write_button = make_icon_button(client, 264, 0, 67, 41, {}, QStringLiteral(":/icons/write.png"),
                          QStringLiteral("Write Eprom"));
    compare_button = make_icon_button(client, 330, 0, 67, 41, {}, QStringLiteral(":/icons/compare.png"),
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
    address_grid->setVerticalLinesOnly(true);
    hex_grid = make_grid(client, 16, 16, {110, 82, 351, 265}, 21, QStringLiteral("Data in hex"));
    hex_grid->setGridLineWidth(0);
    hex_grid->setToolTip(QStringLiteral("SELECT+ENTER to Edit DATA"));
    ascii_grid =
        make_grid(client, 16, 16, {460, 82, 173, 265}, 10, QStringLiteral("Data as characters"));
    ascii_grid->setGridLineWidth(0);
    ascii_grid->setToolTip(QStringLiteral("SELECT+ENTER to Edit ASCII"));
    ascii_grid->glyphMapper = &StringGrid::latin1Glyph;

    hex_grid->onSelectCell = [this](int c, int r) { return hex_cell_selectable(c, r); };
    ascii_grid->onSelectCell = [this](int c, int r) { return ascii_cell_selectable(c, r); };
    connect(hex_grid, &StringGrid::clicked, this, &MainWindow::hex_grid_clicked);
    connect(ascii_grid, &StringGrid::clicked, this, &MainWindow::ascii_grid_clicked);
    connect(hex_grid, &StringGrid::doubleClicked, this, &MainWindow::hex_grid_double_clicked);
    connect(ascii_grid, &StringGrid::doubleClicked, this, &MainWindow::ascii_grid_double_clicked);
    connect(hex_grid, &StringGrid::keyDown, this,
            [this](int key, Qt::KeyboardModifiers) { hex_grid_key_down(key); });
    connect(ascii_grid, &StringGrid::keyDown, this,
            [this](int key, Qt::KeyboardModifiers) { ascii_grid_key_down(key); });

    address_header = make_panel(client, 0, 40, 111, 43, QFrame::Box, QFrame::Plain);
    address_title = make_label(address_header, QStringLiteral("ADDRESS"), 24, 6);
    dec_title = make_label(address_header, QStringLiteral("DEC"), 14, 24);
    hex_title = make_label(address_header, QStringLiteral("HEX"), 68, 24);
    data_header = make_panel(client, 110, 40, 351, 43, QFrame::Box, QFrame::Plain);
    data_title = make_label(data_header, QStringLiteral("DATA"), 150, 6);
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
    hardware_status_label = make_label(hardware_panel, QStringLiteral(" WRONG HARDWARE !      "), 44, 10, 166, 16);
    hardware_status_label->setFont(arial_font(13, true));
    hardware_status_label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    first_page_button = make_icon_button(client, 268, 346, 41, 37, {}, QStringLiteral(":/icons/first.png"),
                           QStringLiteral("First page"));
    previous_page_button = make_icon_button(client, 308, 346, 39, 37, {}, QStringLiteral(":/icons/previous.png"),
                          QStringLiteral("Previous page"));
    next_page_button = make_icon_button(client, 346, 346, 39, 37, {}, QStringLiteral(":/icons/next.png"),
                          QStringLiteral("Next page"));
    last_page_button = make_icon_button(client, 384, 346, 39, 37, {}, QStringLiteral(":/icons/last.png"),
                           QStringLiteral("Last page"));
    find_button = make_icon_button(client, 422, 346, 39, 37, {}, QStringLiteral(":/icons/find.png"),
                           QStringLiteral("Find address"));
    for (QPushButton* b : {first_page_button, previous_page_button, next_page_button, last_page_button, find_button}) {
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

    // The buttons leave the keyboard focus where it is, so a click on one
    // does not end an edit by itself. Commit the open editor when a button is
    // clicked, before its command turns the page (which would put
    // the byte at another address) or loads, saves or exits without it.
    for (QPushButton* b : {exit_button, load_button, save_button, empty_test_button, read_button, write_button, compare_button, type_button,
                           first_page_button, previous_page_button, next_page_button, last_page_button, find_button}) {
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QPushButton::clicked, this, [this] {
            if (StringGrid* grid = commit_open_editor()) {
                grid->setFocus();
            }
        });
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
    exit_action = data_menu->addAction(QStringLiteral("&Exit"), this, &MainWindow::exit_command);
    eprom_menu = bar->addMenu(QStringLiteral("&Eprom"));
    empty_test_action = eprom_menu->addAction(QStringLiteral("&Empty test"), this, &MainWindow::empty_test_command);
    read_action = eprom_menu->addAction(QStringLiteral("&Read"), this, &MainWindow::read_command);
    write_action = eprom_menu->addAction(QStringLiteral("&Write"), this, &MainWindow::write_command);
    compare_action = eprom_menu->addAction(QStringLiteral("&Compare"), this, &MainWindow::compare_command);
    type_action = eprom_menu->addAction(QStringLiteral("&Type"), this, &MainWindow::type_command);
    about_action = bar->addAction(QStringLiteral("&Info"));
    connect(about_action, &QAction::triggered, this, &MainWindow::about_command);
    save_action->setEnabled(false);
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
    app_.programmer.chip_type = ChipType::eprom_2764;
    app_.page_number = 0;
    show_page();
    probe_board();
    app_.programmer.reset_programmer();
    splash_timer->start();
}

void MainWindow::probe_board() {
    Programmer& programmer = app_.programmer;
    const OpenedPort& opened = app_.opened_port;
    QStringList tip;
    if (!opened.description.empty()) {
        tip << QString::fromStdString(opened.description);
    }
    bool red = true;
    if (!opened.port) {
        // A port that cannot be opened is not probed at all.
        programmer.board_mode = BoardMode::none;
        hardware_status_label->setText(QStringLiteral("NO HARDWARE!"));
        tip << QString::fromStdString(opened.error);
    } else {
        const BoardMode result = programmer.detect_hardware();
        programmer.board_mode = result;
        switch (result) {
        case BoardMode::unidirectional:
            hardware_status_label->setText(QStringLiteral("Unidirectional mode"));
            red = false;
            if (!opened.control_readable) {
                // The unidirectional board returns chip data on the control
                // lines; a port that cannot read their levels would give
                // wrong bytes, so the board is not used.
                programmer.board_mode = BoardMode::none;
                red = true;
                tip << QStringLiteral("The board answers in unidirectional mode, but this port "
                                      "cannot read back its control lines, so chip data cannot "
                                      "be read: ") +
                           QString::fromStdString(opened.control_unreadable_reason);
            }
            break;
        case BoardMode::bidirectional:
            hardware_status_label->setText(QStringLiteral("Bidirectional mode"));
            red = false;
            break;
        case BoardMode::wrong_hardware:
            hardware_status_label->setText(QStringLiteral("WRONG HARDWARE!"));
            programmer.board_mode = BoardMode::none;
            tip << QStringLiteral("A board answers, but this port cannot read its data lines "
                                  "(is the port set to bidirectional/EPP/ECP mode in the BIOS?)");
            break;
        case BoardMode::none:
            hardware_status_label->setText(QStringLiteral("NO HARDWARE!"));
            tip << QStringLiteral("No board answers on this port.");
            break;
        }
    }
    if (red) {
        set_label_background(hardware_status_label, colour_red);
    }
    const QString reason = tip.join(QLatin1Char('\n'));
    hardware_panel->setToolTip(reason);
    hardware_status_label->setToolTip(reason);
    hardware_status_label->setAccessibleDescription(reason);
    if (!board_usable(programmer.board_mode)) {
        for (QPushButton* b : {empty_test_button, read_button, type_button}) {
            b->setEnabled(false);
        }
        for (QAction* a : {empty_test_action, read_action, type_action}) {
            a->setEnabled(false);
        }
    }
}

void MainWindow::keep_client_size() {
    // The client area never changes size: height first, then width.
    QWidget* client = centralWidget();
    if (client != nullptr && client->size() != QSize(client_width, client_height)) {
        client->setFixedHeight(client_height);
        client->setFixedWidth(client_width);
        adjustSize();
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    keep_client_size();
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
    if (closed_ || app_.busy()) {
        // A chip loop is running: ending the program now would leave a
        // half-programmed chip and a board with its voltages on.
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
    // as Exit, so unsaved edits are never dropped without asking.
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
        for (QPushButton* b : {previous_page_button, next_page_button, first_page_button, last_page_button, find_button}) {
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
                address_grid->setCell(0, r + 1, blank);
                address_grid->setCell(1, r + 1, blank);
            } else {
                address_grid->setCell(1, r + 1, latin1_text(hex_address_form(a)));
                address_grid->setCell(0, r + 1, latin1_text(dec_address_form(a)));
            }
        }
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 16; ++c) {
                const std::int32_t a = base + 16 * r + c;
                if (a > size - 1) {
                    hex_grid->setCell(c, r, blank);
                    ascii_grid->setCell(c, r, QString());
                } else {
                    const std::uint8_t v = byte_at(a);
                    hex_grid->setCell(c, r, latin1_text(hex_byte_form(v)));
                    ascii_grid->setCell(c, r, QString(QChar(v)));
                }
            }
        }
    }
    set_screen_cursor(false);
    ascii_grid->setSelection(0, 0);
    hex_grid->setSelection(0, 0);
}

void MainWindow::show_data_status(const QString& text, const QColor& background) {
    data_status_label->setText(text);
    set_label_colours(data_status_label, background, colour_lime);
}

void MainWindow::enable_after_image(bool chip_commands) {
    save_button->setEnabled(true);
    save_action->setEnabled(true);
    if (chip_commands) {
        write_button->setEnabled(true);
        compare_button->setEnabled(true);
        compare_action->setEnabled(true);
        write_action->setEnabled(true);
    }
    hex_grid->setEnabled(true);
    ascii_grid->setEnabled(true);
}

// --- text helpers ------------------------------------------------------------------

QString MainWindow::filter_hex_text(const QString& text) const {
    return latin1_text(tarvello::filter_hex_text(latin1_bytes(text)));
}

// --- data files ----------------------------------------------------------------------

bool MainWindow::run_file_dialog(FileDialog& dialog) {
    if (app_.file_chooser) {
        return app_.file_chooser(dialog);
    }
    QFileDialog qt_dialog(this, dialog.Title);
    qt_dialog.setNameFilters(qt_filter(dialog.Filter).split(QStringLiteral(";;")));
    qt_dialog.setDefaultSuffix(dialog.DefaultExt);
    if (dialog.save) {
        // A new name is allowed; replacing an existing file is asked first.
        qt_dialog.setAcceptMode(QFileDialog::AcceptSave);
        qt_dialog.setFileMode(QFileDialog::AnyFile);
        qt_dialog.selectFile(dialog.FileName);
    } else {
        qt_dialog.setAcceptMode(QFileDialog::AcceptOpen);
        qt_dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (qt_dialog.exec() != QDialog::Accepted || qt_dialog.selectedFiles().isEmpty()) {
        return false;
    }
    dialog.FileName = qt_dialog.selectedFiles().first();
    return true;
}

void MainWindow::load_file() {
    open_dialog.FileName = QStringLiteral("*.dat");
    if (!run_file_dialog(open_dialog)) {
        return;
    }
    set_screen_cursor(true);
    // The whole file is read before the image is touched, so a load that
    // fails half-way leaves the old image as it was.
    const LoadResult loaded = load_data_file(open_dialog.FileName.toStdString());
    if (!loaded.ok()) {
        set_screen_cursor(false);
        app_.show_message(QStringLiteral("LOAD FILE"), QString::fromStdString(loaded.message()));
        return;
    }
    if (app_.image.data_buffer == nullptr) {
        set_screen_cursor(false);
        return;
    }
    const auto size = static_cast<std::int32_t>(loaded.bytes.size());
    app_.image.replace_image(loaded.bytes.data(), size);
    data_size_label->setText(QString::number(size));
    show_data_status(QStringLiteral("DATA LOADED"), colour_green);
    app_.page_number = 0;
    show_page();
    enable_after_image(board_usable(app_.programmer.board_mode));
}

bool MainWindow::save_file(const QString& file_name) {
    app_.image.close_allowed = false;
    set_screen_cursor(true);
    const SaveResult saved =
        save_data_file(file_name.toStdString(), app_.image.data_buffer, app_.image.data_size);
    set_screen_cursor(false);
    if (!saved.ok()) {
        // close_allowed stays false: the image is not safe on disk.
        app_.show_message(QStringLiteral("SAVE FILE"), QString::fromStdString(saved.message()));
        return false;
    }
    app_.image.data_saved = true;
    app_.image.close_allowed = true;
    show_data_status(QStringLiteral("DATA SAVED"), colour_green);
    return true;
}

// --- commands ----------------------------------------------------------------------

bool MainWindow::hold_if_unsaved(const QString& caption, HeldCommand command) {
    if (!app_.image.unsaved_edits()) {
        return false;
    }
    app_.quit_dialog->setWindowTitle(caption);
    app_.held_command = command;
    show_anew(app_.quit_dialog.get());
    return true;
}

bool MainWindow::exit_guard_passes() {
    if (hold_if_unsaved(QStringLiteral("EXIT"), HeldCommand::exit)) {
        return false;
    }
    // Nothing can be lost, so nothing may keep the program from ending.
    app_.image.close_allowed = true;
    return true;
}

void MainWindow::exit_command() {
    if (app_.busy()) {
        return;
    }
    if (exit_guard_passes()) {
        request_close();
    }
}

void MainWindow::load_command() {
    if (app_.busy()) {
        return;
    }
    if (hold_if_unsaved(QStringLiteral("LOAD DATA"), HeldCommand::load)) {
        return;
    }
    load_file();
}

void MainWindow::save_command() {
    if (app_.busy() || !app_.image.data_loaded) {
        return;
    }
    if (run_file_dialog(save_dialog)) {
        save_file(save_dialog.FileName);
    }
}

void MainWindow::empty_test_command() {
    if (app_.busy() || !board_usable(app_.programmer.board_mode)) {
        return;
    }
    run_empty_test(app_);
}

void MainWindow::read_command() {
    if (app_.busy() || !board_usable(app_.programmer.board_mode)) {
        return;
    }
    app_.held_command = HeldCommand::none;
    if (hold_if_unsaved(QStringLiteral("READ EPROM"), HeldCommand::read)) {
        return;
    }
    show_anew(app_.read_dialog.get());
}

void MainWindow::write_command() {
    if (app_.busy() || !write_button->isEnabled()) {
        return;
    }
    app_.compare_mode = false;
    show_anew(app_.write_dialog.get());
}

void MainWindow::compare_command() {
    if (app_.busy() || !compare_button->isEnabled()) {
        return;
    }
    app_.compare_mode = true;
    show_anew(app_.write_dialog.get());
}

void MainWindow::type_command() {
    if (app_.busy() || !board_usable(app_.programmer.board_mode)) {
        return;
    }
    show_anew(app_.type_dialog.get());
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

// --- grids ---------------------------------------------------------------------------

bool MainWindow::hex_cell_selectable(int col, int row) {
    return hex_grid->cell(col, row) != QStringLiteral(" ");
}

bool MainWindow::ascii_cell_selectable(int col, int row) {
    return !ascii_grid->cell(col, row).isEmpty();
}

void MainWindow::hex_grid_clicked() {
    ascii_grid->setSelection(hex_grid->col(), hex_grid->row());
}

void MainWindow::ascii_grid_clicked() {
    hex_grid->setSelection(ascii_grid->col(), ascii_grid->row());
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
    const QString upper = hex_editor->text().toUpper();
    const QString kept = filter_hex_text(upper);
    if (kept != hex_editor->text()) {
        hex_editor->setText(kept);
    }
}

void MainWindow::commit_hex_editor() {
    const int c = (hex_editor->x() - hex_left) / hex_cell_width;
    const int r = (hex_editor->y() - grid_top) / cell_height;
    const QString old_text = hex_grid->cell(c, r);
    const HexCommit commit = commit_hex(latin1_bytes(hex_editor->text()), latin1_bytes(old_text));
    if (commit.changed) {
        store_edit(c, r, commit.value);
    }
    ascii_grid->setCell(c, r, QString(QChar(commit.value)));
    hex_grid->setCell(c, r, latin1_text(commit.text));
    hex_editor->setVisible(false);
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
        hex_grid->setCell(c, r, latin1_text(hex_byte_form(code)));
        ascii_grid->setCell(c, r, new_text.left(1));
    }
    ascii_editor->setVisible(false);
    step_selection(c, r, ascii_grid);
}

void MainWindow::store_edit(int c, int r, std::uint8_t value) {
    app_.image.data_saved = false;
    show_data_status(QStringLiteral("DATA NOT SAVED"), colour_red);
    set_byte(app_.page_base + 16 * r + c, value);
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
    other->setSelection(target.col, target.row);
    edited->setSelection(target.col, target.row);
}

StringGrid* MainWindow::commit_open_editor() {
    if (hex_editor->isVisible()) {
        commit_hex_editor();
        return hex_grid;
    }
    if (ascii_editor->isVisible()) {
        commit_ascii_editor();
        return ascii_grid;
    }
    return nullptr;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Any loss of focus commits what the field holds; there is no way to
    // abandon an edit.
    if (event->type() == QEvent::FocusOut && (watched == hex_editor || watched == ascii_editor)) {
        commit_open_editor();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tarvello
