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

TForm1::TForm1(TarvelloApp& app) : QMainWindow(nullptr), app_(app) {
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

    OpenDialog1.Title = QStringLiteral("Load Data");
    OpenDialog1.DefaultExt = QStringLiteral("dat");
    OpenDialog1.Filter = QStringLiteral("data file (*.dat)|*.dat|all files (*.*)|*.*");
    OpenDialog1.FileName = QStringLiteral("*.dat");
    SaveDialog1.Title = QStringLiteral("Save Data");
    SaveDialog1.DefaultExt = QStringLiteral("dat");
    SaveDialog1.Filter = QStringLiteral("default (eprom.dat)|eprom.dat|all files (*.*)|*.*");
    SaveDialog1.FileName = QStringLiteral("eprom.dat");
    SaveDialog1.save = true;

    Timer1 = new QTimer(this);
    Timer1->setInterval(1500);
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    FormCreate();
    center_on_screen(this);
}

TForm1::~TForm1() = default;

void TForm1::build_controls() {
    auto* client = new QWidget(this);
    client->setFixedSize(client_width, client_height);
    client->setAutoFillBackground(true);
    QPalette grey = client->palette();
    grey.setColor(QPalette::Window, colour_grey);
    client->setPalette(grey);
    setCentralWidget(client);

    // Toolbar.
    bitbtn0 = make_bitbtn(client, 0, 0, 37, 41, {}, {}, QStringLiteral("Exit"));
    {
        // Two images: the second is shown while the button is disabled.
        QIcon icon;
        icon.addFile(QStringLiteral(":/icons/exit.png"), {}, QIcon::Normal);
        icon.addFile(QStringLiteral(":/icons/exit_disabled.png"), {}, QIcon::Disabled);
        bitbtn0->setIcon(icon);
        bitbtn0->setIconSize(QSize(28, 28));
    }
    BitBtn1 = make_bitbtn(client, 36, 0, 49, 41, {}, QStringLiteral(":/icons/load.png"),
                          QStringLiteral("Load Data"));
    bitbtn2 = make_bitbtn(client, 84, 0, 49, 41, {}, QStringLiteral(":/icons/save.png"),
                          QStringLiteral("Save Data"));
    BitBtn3 = make_bitbtn(client, 132, 0, 67, 41, {}, QStringLiteral(":/icons/empty_test.png"),
                          QStringLiteral("Empty Test"));
    BitBtn4 = make_bitbtn(client, 198, 0, 67, 41, {}, QStringLiteral(":/icons/read.png"),
                          QStringLiteral("Read Eprom"));
    BitBtn5 = make_bitbtn(client, 264, 0, 67, 41, {}, QStringLiteral(":/icons/write.png"),
                          QStringLiteral("Write Eprom"));
    BitBtn6 = make_bitbtn(client, 330, 0, 67, 41, {}, QStringLiteral(":/icons/compare.png"),
                          QStringLiteral("Compare Eprom"));
    BitBtn7 = make_bitbtn(client, 396, 0, 67, 41, {}, QStringLiteral(":/icons/type.png"),
                          QStringLiteral("Type Selection"));
    bitbtn2->setEnabled(false);
    BitBtn5->setEnabled(false);
    BitBtn6->setEnabled(false);

    Panel1 = make_panel(client, 462, 0, 171, 41, QFrame::Panel, QFrame::Raised, 2);
    {
        QPalette yellow = Panel1->palette();
        yellow.setColor(QPalette::Window, colour_yellow);
        Panel1->setPalette(yellow);
    }
    Label2 = make_label(Panel1, QStringLiteral("Current Type:"), 16, 2, 89, 19);
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setFont(arial_font(13, true));
    Label1 = make_label(Panel1, QStringLiteral("2764"), 110, 2, 43, 17);
    Label1->setFont(arial_font(13, true));
    Label3 = make_label(Panel1, QStringLiteral("NO DATA LOADED"), 0, 20, 169, 20);
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Label3->setFont(arial_font(15, true));
    set_label_colours(Label3, colour_red, colour_lime);

    // Grids. The header panels are raised above them afterwards: the
    // address header covers the first row of the address column, so its
    // rows 1 to 16 stand level with the data rows.
    StringGrid3 = make_grid(client, 2, 18, {0, 66, 111, 281}, 54, QStringLiteral("Addresses"));
    StringGrid3->setVerticalLinesOnly(true);
    StringGrid1 = make_grid(client, 16, 16, {110, 82, 351, 265}, 21, QStringLiteral("Data in hex"));
    StringGrid1->setGridLineWidth(0);
    StringGrid1->setToolTip(QStringLiteral("SELECT+ENTER to Edit DATA"));
    StringGrid2 =
        make_grid(client, 16, 16, {460, 82, 173, 265}, 10, QStringLiteral("Data as characters"));
    StringGrid2->setGridLineWidth(0);
    StringGrid2->setToolTip(QStringLiteral("SELECT+ENTER to Edit ASCII"));
    StringGrid2->glyphMapper = &StringGrid::latin1Glyph;

    StringGrid1->onSelectCell = [this](int c, int r) { return StringGrid1SelectCell(c, r); };
    StringGrid2->onSelectCell = [this](int c, int r) { return StringGrid2SelectCell(c, r); };
    connect(StringGrid1, &StringGrid::clicked, this, &TForm1::StringGrid1Click);
    connect(StringGrid2, &StringGrid::clicked, this, &TForm1::StringGrid2Click);
    connect(StringGrid1, &StringGrid::doubleClicked, this, &TForm1::StringGrid1DblClick);
    connect(StringGrid2, &StringGrid::doubleClicked, this, &TForm1::StringGrid2DblClick);
    connect(StringGrid1, &StringGrid::keyDown, this,
            [this](int key, Qt::KeyboardModifiers) { StringGrid1KeyDown(key); });
    connect(StringGrid2, &StringGrid::keyDown, this,
            [this](int key, Qt::KeyboardModifiers) { StringGrid2KeyDown(key); });

    Panel4 = make_panel(client, 0, 40, 111, 43, QFrame::Box, QFrame::Plain);
    Label4 = make_label(Panel4, QStringLiteral("ADDRESS"), 24, 6);
    Label5 = make_label(Panel4, QStringLiteral("DEC"), 14, 24);
    Label6 = make_label(Panel4, QStringLiteral("HEX"), 68, 24);
    Panel5 = make_panel(client, 110, 40, 351, 43, QFrame::Box, QFrame::Plain);
    Label7 = make_label(Panel5, QStringLiteral("DATA"), 150, 6);
    Panel3 = make_panel(client, 460, 40, 173, 43, QFrame::Box, QFrame::Plain);
    Label14 = make_label(Panel3, QStringLiteral("ASCII"), 68, 6);

    // Overlay editors, hidden until an edit starts.
    Edit1 = new QLineEdit(client);
    Edit1->setGeometry(110, 82, 25, 21);
    Edit1->setMaxLength(2);
    Edit1->setFocusPolicy(Qt::ClickFocus);
    Edit1->setAccessibleName(QStringLiteral("Byte in hex"));
    Edit1->hide();
    Edit2 = new QLineEdit(client);
    Edit2->setGeometry(460, 82, 17, 21);
    Edit2->setMaxLength(1);
    Edit2->setAccessibleName(QStringLiteral("Byte as character"));
    Edit2->hide();
    for (QLineEdit* e : {Edit1, Edit2}) {
        e->setTextMargins(0, 0, 0, 0);
        e->setContentsMargins(0, 0, 0, 0);
        e->installEventFilter(this);
    }
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(Edit2, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Only characters with an 8-bit code can be stored in a byte.
        for (QChar ch : text) {
            if (ch.unicode() > 0xFF) {
                Edit2->setText(QString());
                return;
            }
        }
    });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { StringGrid1->setFocus(); });
    connect(Edit2, &QLineEdit::returnPressed, this, [this] { StringGrid2->setFocus(); });

    // Bottom row.
    Panel2 = make_panel(client, 0, 346, 271, 37, QFrame::Panel, QFrame::Sunken);
    Panel2->setFont(arial_font(13, true));
    Panel2->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    Bevel1 = new QFrame(Panel2);
    Bevel1->setGeometry(4, 4, 259, 27);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Label8 = make_label(Panel2, QStringLiteral(" WRONG HARDWARE !      "), 44, 10, 166, 16);
    Label8->setFont(arial_font(13, true));
    Label8->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    BitBtn10 = make_bitbtn(client, 268, 346, 41, 37, {}, QStringLiteral(":/icons/first.png"),
                           QStringLiteral("First page"));
    BitBtn8 = make_bitbtn(client, 308, 346, 39, 37, {}, QStringLiteral(":/icons/previous.png"),
                          QStringLiteral("Previous page"));
    BitBtn9 = make_bitbtn(client, 346, 346, 39, 37, {}, QStringLiteral(":/icons/next.png"),
                          QStringLiteral("Next page"));
    BitBtn11 = make_bitbtn(client, 384, 346, 39, 37, {}, QStringLiteral(":/icons/last.png"),
                           QStringLiteral("Last page"));
    BitBtn12 = make_bitbtn(client, 422, 346, 39, 37, {}, QStringLiteral(":/icons/find.png"),
                           QStringLiteral("Find address"));
    for (QPushButton* b : {BitBtn10, BitBtn8, BitBtn9, BitBtn11, BitBtn12}) {
        b->setFont(QFont(QStringLiteral("Small Fonts")));
        b->setIconSize(QSize(22, 22));
    }

    Panel6 = make_panel(client, 460, 346, 173, 37, QFrame::Panel, QFrame::Sunken);
    Panel6->setFont(arial_font(13, true));
    Bevel2 = new QFrame(Panel6);
    Bevel2->setGeometry(4, 4, 161, 27);
    Bevel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label9 = make_label(Panel6, QStringLiteral("Data size:"), 16, 10);
    Label10 = make_label(Panel6, QString(), 94, 10, 41, 16);

    Panel4->raise();
    Panel5->raise();
    Panel3->raise();
    Edit1->raise();
    Edit2->raise();

    // The buttons leave the keyboard focus where it is, so a click on one
    // does not end an edit by itself. Commit the open editor when a button is
    // clicked, before its command turns the page (which would put
    // the byte at another address) or loads, saves or exits without it.
    for (QPushButton* b : {bitbtn0, BitBtn1, bitbtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn7,
                           BitBtn10, BitBtn8, BitBtn9, BitBtn11, BitBtn12}) {
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QPushButton::clicked, this, [this] {
            if (StringGrid* grid = commit_open_editor()) {
                grid->setFocus();
            }
        });
    }
    // Connected first, so it runs before the command of the button.
    connect(bitbtn0, &QPushButton::clicked, this, &TForm1::bitbtn0Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(bitbtn2, &QPushButton::clicked, this, &TForm1::bitbtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TForm1::BitBtn6Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TForm1::BitBtn7Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TForm1::BitBtn8Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TForm1::BitBtn9Click);
    connect(BitBtn10, &QPushButton::clicked, this, &TForm1::BitBtn10Click);
    connect(BitBtn11, &QPushButton::clicked, this, &TForm1::BitBtn11Click);
    connect(BitBtn12, &QPushButton::clicked, this, &TForm1::BitBtn12Click);
}

void TForm1::build_menu() {
    QMenuBar* bar = menuBar();
    bar->setFont(arial_font(13));
    File1 = bar->addMenu(QStringLiteral("&Data"));
    LaadData1 = File1->addAction(QStringLiteral("&Load"), this, &TForm1::BitBtn1Click);
    SaveData1 = File1->addAction(QStringLiteral("&Save"), this, &TForm1::bitbtn2Click);
    Exit1 = File1->addAction(QStringLiteral("&Exit"), this, &TForm1::bitbtn0Click);
    Eprom1 = bar->addMenu(QStringLiteral("&Eprom"));
    EmptyTest1 = Eprom1->addAction(QStringLiteral("&Empty test"), this, &TForm1::BitBtn3Click);
    LoadData1 = Eprom1->addAction(QStringLiteral("&Read"), this, &TForm1::BitBtn4Click);
    ProgramData1 = Eprom1->addAction(QStringLiteral("&Write"), this, &TForm1::BitBtn5Click);
    Compare1 = Eprom1->addAction(QStringLiteral("&Compare"), this, &TForm1::BitBtn6Click);
    Type1 = Eprom1->addAction(QStringLiteral("&Type"), this, &TForm1::BitBtn7Click);
    N1 = bar->addAction(QStringLiteral("&Info"));
    connect(N1, &QAction::triggered, this, &TForm1::N1Click);
    SaveData1->setEnabled(false);
    ProgramData1->setEnabled(false);
    Compare1->setEnabled(false);
}

// --- creation, size, close ----------------------------------------------------

void TForm1::FormCreate() {
    app_.image.allocate(app_.allocator);
    app_.image.close_allowed = true;
    app_.image.data_saved = true;
    app_.image.data_loaded = false;
    app_.image.data_size = 8192;
    Label10->setText(QStringLiteral("0"));
    app_.programmer.eprom_type = 1;
    app_.page_number = 0;
    set_pagina();
    probe_board();
    app_.programmer.reset_programmer();
    Timer1->start();
}

void TForm1::probe_board() {
    Programmer& programmer = app_.programmer;
    const OpenedPort& opened = app_.opened_port;
    QStringList tip;
    if (!opened.description.empty()) {
        tip << QString::fromStdString(opened.description);
    }
    bool red = true;
    if (!opened.port) {
        // A port that cannot be opened is not probed at all.
        programmer.port_mode = 0;
        Label8->setText(QStringLiteral("NO HARDWARE!"));
        tip << QString::fromStdString(opened.error);
    } else {
        const std::uint8_t result = programmer.detect_hardware();
        programmer.port_mode = result;
        switch (result) {
        case 1:
            Label8->setText(QStringLiteral("Unidirectional mode"));
            red = false;
            if (!opened.control_readable) {
                // The unidirectional board returns chip data on the control
                // lines; a port that cannot read their levels would give
                // wrong bytes, so the board is not used.
                programmer.port_mode = 0;
                red = true;
                tip << QStringLiteral("The board answers in unidirectional mode, but this port "
                                      "cannot read back its control lines, so chip data cannot "
                                      "be read: ") +
                           QString::fromStdString(opened.control_unreadable_reason);
            }
            break;
        case 2:
            Label8->setText(QStringLiteral("Bidirectional mode"));
            red = false;
            break;
        case 3:
            Label8->setText(QStringLiteral("WRONG HARDWARE!"));
            programmer.port_mode = 0;
            tip << QStringLiteral("A board answers, but this port cannot read its data lines "
                                  "(is the port set to bidirectional/EPP/ECP mode in the BIOS?)");
            break;
        default:
            Label8->setText(QStringLiteral("NO HARDWARE!"));
            tip << QStringLiteral("No board answers on this port.");
            break;
        }
    }
    if (red) {
        set_label_background(Label8, colour_red);
    }
    const QString reason = tip.join(QLatin1Char('\n'));
    Panel2->setToolTip(reason);
    Label8->setToolTip(reason);
    Label8->setAccessibleDescription(reason);
    if (programmer.port_mode == 0) {
        for (QPushButton* b : {BitBtn3, BitBtn4, BitBtn7}) {
            b->setEnabled(false);
        }
        for (QAction* a : {EmptyTest1, LoadData1, Type1}) {
            a->setEnabled(false);
        }
    }
}

void TForm1::FormResize() {
    // The client area never changes size: height first, then width.
    QWidget* client = centralWidget();
    if (client != nullptr && client->size() != QSize(client_width, client_height)) {
        client->setFixedHeight(client_height);
        client->setFixedWidth(client_width);
        adjustSize();
    }
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TForm1::FormClose() {
    if (!app_.image.close_allowed) {
        return false;
    }
    app_.image.release();
    return true;
}

void TForm1::request_close() {
    close_requested_ = true;
    close();
    close_requested_ = false;
}

void TForm1::closeEvent(QCloseEvent* event) {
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
    if (!FormClose()) {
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

std::uint8_t TForm1::get_bufferdata(std::int32_t offset) const {
    return app_.image.get_bufferdata(offset);
}

void TForm1::set_bufferdata(std::int32_t offset, std::uint8_t value) {
    app_.image.set_bufferdata(offset, value);
}

// --- page display --------------------------------------------------------------------

void TForm1::set_pagina() {
    set_screen_cursor(true);
    const ImageBuffer& image = app_.image;
    if (!image.data_loaded) {
        for (QPushButton* b : {BitBtn8, BitBtn9, BitBtn10, BitBtn11, BitBtn12}) {
            b->setEnabled(false);
        }
    } else {
        const std::int32_t size = image.data_size;
        const std::int32_t base = app_.page_number * page_bytes;
        app_.page_base = base;
        const PageButtons buttons = page_buttons(app_.page_number, size);
        BitBtn12->setEnabled(buttons.find);
        BitBtn9->setEnabled(buttons.next_last);
        BitBtn11->setEnabled(buttons.next_last);
        BitBtn8->setEnabled(buttons.prev_first);
        BitBtn10->setEnabled(buttons.prev_first);
        const QString blank = QStringLiteral(" ");
        for (int r = 0; r < 16; ++r) {
            const std::int32_t a = base + 16 * r;
            if (a > size - 1) {
                StringGrid3->setCell(0, r + 1, blank);
                StringGrid3->setCell(1, r + 1, blank);
            } else {
                StringGrid3->setCell(1, r + 1, latin1_text(hex_address_form(a)));
                StringGrid3->setCell(0, r + 1, latin1_text(dec_address_form(a)));
            }
        }
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 16; ++c) {
                const std::int32_t a = base + 16 * r + c;
                if (a > size - 1) {
                    StringGrid1->setCell(c, r, blank);
                    StringGrid2->setCell(c, r, QString());
                } else {
                    const std::uint8_t v = get_bufferdata(a);
                    StringGrid1->setCell(c, r, latin1_text(hex_byte_form(v)));
                    StringGrid2->setCell(c, r, QString(QChar(v)));
                }
            }
        }
    }
    set_screen_cursor(false);
    StringGrid2->setSelection(0, 0);
    StringGrid1->setSelection(0, 0);
}

void TForm1::show_data_status(const QString& text, const QColor& background) {
    Label3->setText(text);
    set_label_colours(Label3, background, colour_lime);
}

void TForm1::enable_after_image(bool chip_commands) {
    bitbtn2->setEnabled(true);
    SaveData1->setEnabled(true);
    if (chip_commands) {
        BitBtn5->setEnabled(true);
        BitBtn6->setEnabled(true);
        Compare1->setEnabled(true);
        ProgramData1->setEnabled(true);
    }
    StringGrid1->setEnabled(true);
    StringGrid2->setEnabled(true);
}

// --- text helpers ------------------------------------------------------------------

QString TForm1::controleer_grid1(const QString& text) const {
    return latin1_text(tarvello::controleer_grid1(latin1_bytes(text)));
}

// --- data files ----------------------------------------------------------------------

bool TForm1::run_file_dialog(FileDialog& dialog) {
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

void TForm1::laadfile() {
    OpenDialog1.FileName = QStringLiteral("*.dat");
    if (!run_file_dialog(OpenDialog1)) {
        return;
    }
    set_screen_cursor(true);
    // The whole file is read before the image is touched, so a load that
    // fails half-way leaves the old image as it was.
    const LoadResult loaded = load_data_file(OpenDialog1.FileName.toStdString());
    if (!loaded.ok()) {
        set_screen_cursor(false);
        app_.show_message(QStringLiteral("LOAD FILE"), QString::fromStdString(loaded.message()), 0);
        return;
    }
    if (app_.image.data_buffer == nullptr) {
        set_screen_cursor(false);
        return;
    }
    const auto size = static_cast<std::int32_t>(loaded.bytes.size());
    app_.image.replace_image(loaded.bytes.data(), size);
    Label10->setText(QString::number(size));
    show_data_status(QStringLiteral("DATA LOADED"), colour_green);
    app_.page_number = 0;
    set_pagina();
    const std::int32_t mode = app_.programmer.port_mode;
    enable_after_image(mode == 1 || mode == 2);
}

bool TForm1::savedata(const QString& file_name) {
    app_.image.close_allowed = false;
    set_screen_cursor(true);
    const SaveResult saved =
        save_data_file(file_name.toStdString(), app_.image.data_buffer, app_.image.data_size);
    set_screen_cursor(false);
    if (!saved.ok()) {
        // close_allowed stays false: the image is not safe on disk.
        app_.show_message(QStringLiteral("SAVE FILE"), QString::fromStdString(saved.message()), 0);
        return false;
    }
    app_.image.data_saved = true;
    app_.image.close_allowed = true;
    show_data_status(QStringLiteral("DATA SAVED"), colour_green);
    return true;
}

// --- commands ----------------------------------------------------------------------

bool TForm1::hold_if_unsaved(const QString& caption, std::uint8_t action) {
    if (!app_.image.unsaved_edits()) {
        return false;
    }
    app_.Form6->setWindowTitle(caption);
    app_.pending_action = action;
    show_anew(app_.Form6.get());
    return true;
}

bool TForm1::exit_guard_passes() {
    if (hold_if_unsaved(QStringLiteral("EXIT"), 3)) {
        return false;
    }
    // Nothing can be lost, so nothing may keep the program from ending.
    app_.image.close_allowed = true;
    return true;
}

void TForm1::bitbtn0Click() {
    if (app_.busy()) {
        return;
    }
    if (exit_guard_passes()) {
        request_close();
    }
}

void TForm1::BitBtn1Click() {
    if (app_.busy()) {
        return;
    }
    if (hold_if_unsaved(QStringLiteral("LOAD DATA"), 1)) {
        return;
    }
    laadfile();
}

void TForm1::bitbtn2Click() {
    if (app_.busy() || !app_.image.data_loaded) {
        return;
    }
    if (run_file_dialog(SaveDialog1)) {
        savedata(SaveDialog1.FileName);
    }
}

void TForm1::BitBtn3Click() {
    if (app_.busy() || app_.programmer.port_mode == 0) {
        return;
    }
    run_empty_test(app_);
}

void TForm1::BitBtn4Click() {
    if (app_.busy() || app_.programmer.port_mode == 0) {
        return;
    }
    app_.pending_action = 0;
    if (hold_if_unsaved(QStringLiteral("READ EPROM"), 2)) {
        return;
    }
    show_anew(app_.Form3.get());
}

void TForm1::BitBtn5Click() {
    if (app_.busy() || !BitBtn5->isEnabled()) {
        return;
    }
    app_.compare_mode = false;
    show_anew(app_.Form4.get());
}

void TForm1::BitBtn6Click() {
    if (app_.busy() || !BitBtn6->isEnabled()) {
        return;
    }
    app_.compare_mode = true;
    show_anew(app_.Form4.get());
}

void TForm1::BitBtn7Click() {
    if (app_.busy() || app_.programmer.port_mode == 0) {
        return;
    }
    show_anew(app_.Form2.get());
}

void TForm1::BitBtn10Click() {
    if (app_.busy()) {
        return;
    }
    app_.page_number = 0;
    set_pagina();
}

void TForm1::BitBtn8Click() {
    if (app_.busy()) {
        return;
    }
    app_.page_number = previous_page(app_.page_number);
    set_pagina();
}

void TForm1::BitBtn9Click() {
    if (app_.busy()) {
        return;
    }
    app_.page_number = next_page(app_.page_number, app_.image.data_size);
    set_pagina();
}

void TForm1::BitBtn11Click() {
    if (app_.busy()) {
        return;
    }
    app_.page_number = last_page(app_.image.data_size);
    set_pagina();
}

void TForm1::BitBtn12Click() {
    if (app_.busy()) {
        return;
    }
    app_.Form5->setVisible(true);
}

void TForm1::N1Click() {
    if (app_.busy()) {
        return;
    }
    show_anew(app_.AboutBox.get());
}

void TForm1::Timer1Timer() {
    app_.AboutBox->setVisible(false);
    app_.AboutBox->OKButton->setVisible(true);
    Timer1->stop();
}

// --- grids ---------------------------------------------------------------------------

bool TForm1::StringGrid1SelectCell(int col, int row) {
    return StringGrid1->cell(col, row) != QStringLiteral(" ");
}

bool TForm1::StringGrid2SelectCell(int col, int row) {
    return !StringGrid2->cell(col, row).isEmpty();
}

void TForm1::StringGrid1Click() {
    StringGrid2->setSelection(StringGrid1->col(), StringGrid1->row());
}

void TForm1::StringGrid2Click() {
    StringGrid1->setSelection(StringGrid2->col(), StringGrid2->row());
}

void TForm1::StringGrid1DblClick() {
    stringgrid1_goedit();
}

void TForm1::StringGrid2DblClick() {
    stringgrid2_goedit();
}

void TForm1::StringGrid1KeyDown(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        stringgrid1_goedit();
        break;
    case Qt::Key_PageUp:
        if (BitBtn8->isEnabled()) {
            BitBtn8Click();
        }
        break;
    case Qt::Key_PageDown:
        if (BitBtn9->isEnabled()) {
            BitBtn9Click();
        }
        break;
    case Qt::Key_End:
        if (BitBtn11->isEnabled()) {
            BitBtn11Click();
        }
        break;
    case Qt::Key_Home:
        if (BitBtn10->isEnabled()) {
            BitBtn10Click();
        }
        break;
    default:
        break;
    }
}

void TForm1::StringGrid2KeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        stringgrid2_goedit();
        return;
    }
    // The page keys act the same in both grids.
    StringGrid1KeyDown(key);
}

// --- cell editing --------------------------------------------------------------------

void TForm1::stringgrid1_goedit() {
    const int c = StringGrid1->col();
    const int r = StringGrid1->row();
    // A blank cell stands for no byte of the image: nothing to edit there.
    if (!holds_data(StringGrid1, c, r)) {
        return;
    }
    Edit1->move(hex_left + hex_cell_width * c, grid_top + cell_height * r);
    Edit1->setVisible(true);
    Edit1->setText(StringGrid1->cell(c, r));
    Edit1->setFocus();
    Edit1->selectAll();
}

void TForm1::stringgrid2_goedit() {
    const int c = StringGrid2->col();
    const int r = StringGrid2->row();
    if (!holds_data(StringGrid2, c, r)) {
        return;
    }
    Edit2->move(ascii_left + ascii_cell_width * c, grid_top + cell_height * r);
    Edit2->setVisible(true);
    Edit2->setText(StringGrid2->cell(c, r));
    Edit2->setFocus();
    Edit2->selectAll();
}

void TForm1::Edit1Change() {
    const QString upper = Edit1->text().toUpper();
    const QString kept = controleer_grid1(upper);
    if (kept != Edit1->text()) {
        Edit1->setText(kept);
    }
}

void TForm1::Edit1Exit() {
    const int c = (Edit1->x() - hex_left) / hex_cell_width;
    const int r = (Edit1->y() - grid_top) / cell_height;
    const QString old_text = StringGrid1->cell(c, r);
    const HexCommit commit = commit_hex(latin1_bytes(Edit1->text()), latin1_bytes(old_text));
    if (commit.changed) {
        store_edit(c, r, commit.value);
    }
    StringGrid2->setCell(c, r, QString(QChar(commit.value)));
    StringGrid1->setCell(c, r, latin1_text(commit.text));
    Edit1->setVisible(false);
    step_selection(c, r, StringGrid1);
}

void TForm1::Edit2Exit() {
    const int c = (Edit2->x() - ascii_left) / ascii_cell_width;
    const int r = (Edit2->y() - grid_top) / cell_height;
    const QString old_text = StringGrid2->cell(c, r);
    const QString new_text = Edit2->text().isEmpty() ? old_text : Edit2->text();
    if (!new_text.isEmpty()) {
        const auto code = static_cast<std::uint8_t>(new_text.at(0).unicode() & 0xFF);
        if (new_text != old_text) {
            store_edit(c, r, code);
        }
        StringGrid1->setCell(c, r, latin1_text(hex_byte_form(code)));
        StringGrid2->setCell(c, r, new_text.left(1));
    }
    Edit2->setVisible(false);
    step_selection(c, r, StringGrid2);
}

void TForm1::store_edit(int c, int r, std::uint8_t value) {
    app_.image.data_saved = false;
    show_data_status(QStringLiteral("DATA NOT SAVED"), colour_red);
    set_bufferdata(app_.page_base + 16 * r + c, value);
}

bool TForm1::holds_data(const StringGrid* grid, int c, int r) const {
    // The blank forms of the page display: one space in the hex grid,
    // nothing in the character grid.
    const QString text = grid->cell(c, r);
    return grid == StringGrid1 ? hex_cell_holds_data(latin1_bytes(text)) : !text.isEmpty();
}

void TForm1::step_selection(int c, int r, StringGrid* edited) {
    const GridCell next = next_cell({c, r});
    const GridCell target = holds_data(edited, next.col, next.row) ? next : GridCell{0, 0};
    // The other grid first, then the one that was edited.
    StringGrid* other = edited == StringGrid1 ? StringGrid2 : StringGrid1;
    other->setSelection(target.col, target.row);
    edited->setSelection(target.col, target.row);
}

StringGrid* TForm1::commit_open_editor() {
    if (Edit1->isVisible()) {
        Edit1Exit();
        return StringGrid1;
    }
    if (Edit2->isVisible()) {
        Edit2Exit();
        return StringGrid2;
    }
    return nullptr;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Any loss of focus commits what the field holds; there is no way to
    // abandon an edit.
    if (event->type() == QEvent::FocusOut && (watched == Edit1 || watched == Edit2)) {
        commit_open_editor();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tarvello
