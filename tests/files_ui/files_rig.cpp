/*
 * Runs the whole program inside a test and plays its user, with file dialogs answered from a queue
 * and the chip board simulated on request. The constructor and restart() both go through
 * start_program(), which builds the setup, installs the chooser and waits for the main window to
 * be active. load() and save() queue an answer and then click the button, and the chooser takes
 * that answer when the program asks for a file. The editing helpers work through mouse and keys on
 * the grids, so they need the main window to have the keyboard.
 */
#include "tests/files_ui/files_rig.h"

#include "editor/string_grid.h"
#include "operations/read_dialog.h"
#include "shell/image_file_dialog.h"
#include "shell/quit_dialog.h"
#include "tests/protocol_check.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvello::testing {

FilesRig::FilesRig(bool with_board, Settings settings)
    : with_board_(with_board), settings_(settings) {
    start_program();
}

// The board pointer is cleared first because the board belongs to the program about to be
// destroyed. With remembered settings the new program opens the same settings file as the old one.
void FilesRig::restart() {
    board = nullptr;
    app.reset();
    start_program();
}

void FilesRig::start_program() {
    TarvelloApp::Setup setup;
    if (settings_ == Settings::remembered) {
        setup.settings =
            ProgramSettings(std::make_unique<QSettings>(settings_file(), QSettings::IniFormat));
    }
    if (with_board_) {
        auto sim = std::make_unique<SimulatedBoard>(BoardMode::bidirectional, ChipType::eprom_2764);
        // Taken before the move, which leaves sim empty. The program owns the board from then on,
        // and this pointer just looks at it.
        board = sim.get();
        setup.port.port = std::move(sim);
        setup.port.simulated = true;
    }
    setup.file_chooser = [this](FileDialog& dialog) {
        // The extension the real dialog gives a name typed without one.
        const QString default_ext =
            dialog.save ? suffix_for_filter(dialog.selected_filter) : QString();
        // Recorded before the answer changes the dialog, so a test sees what the program asked
        // with, even when the dialog is cancelled.
        calls.push_back({dialog.title, dialog.filter, default_ext, dialog.file_name, dialog.folder,
                         dialog.save, dialog.selected_filter});
        // A dialog no test prepared for is counted and cancelled, so the program goes on instead
        // of waiting.
        if (answers.empty()) {
            ++unexpected_dialogs;
            return false;
        }
        // An answer without a value stands for the user pressing Cancel.
        const std::optional<QString> answer = answers.front();
        answers.pop_front();
        // Filters are used up in step with the answers, one for each answered dialog, a cancelled
        // one included. An empty filter keeps the one the dialog came with.
        if (!answer_filters.empty()) {
            if (!answer_filters.front().isEmpty()) {
                dialog.selected_filter = answer_filters.front();
            }
            answer_filters.pop_front();
        }
        if (!answer) {
            return false;
        }
        dialog.file_name = *answer;
        return true;
    };
    start(std::move(setup));
    app->main_window->activateWindow();
    // Keys and focus need an active window, so no test may start before this.
    EXPECT_TRUE(QTest::qWaitForWindowActive(app->main_window.get()));
}

// The program is a member and still alive in this body, so the board can be examined here.
FilesRig::~FilesRig() {
    if (board != nullptr) {
        expect_no_protocol_violations(*board, app->programmer.chip_type);
    }
}

// The file is closed when this returns, so the path can be handed straight to load().
QString FilesRig::write_file(const QString& name, const std::vector<std::uint8_t>& bytes) const {
    const QString file = path(name);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return file;
}

std::vector<std::uint8_t> FilesRig::read_file(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        // An ASSERT cannot be used in a function that returns a value; the failure is recorded and
        // the caller gets an empty vector.
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    const QByteArray data = in.readAll();
    return {data.begin(), data.end()};
}

bool FilesRig::exists(const QString& path) {
    return QFileInfo::exists(path);
}

void FilesRig::load(const QString& file) {
    answer(file);
    main_window().load_button->click();
}

void FilesRig::save(const QString& file) {
    answer(file);
    main_window().save_button->click();
}

void FilesRig::read_chip() {
    main_window().read_button->click();
    ASSERT_TRUE(app->read_dialog->isVisible());
    app->read_dialog->ok_button->click();
}

void FilesRig::make_unsaved_edit() {
    const QString old_text = main_window().hex_grid->cell(0, 0);
    // The new text has to differ from the old for the edit to change anything: 5A becomes A5, and
    // any other byte becomes 5A.
    edit_hex(0, 0, old_text == QStringLiteral("5A") ? QStringLiteral("A5") : QStringLiteral("5A"));
    ASSERT_FALSE(app->image.data_saved);
}

std::vector<std::uint8_t> FilesRig::image() const {
    const std::uint8_t* data = app->image.data_buffer;
    return {data, data + app->image.data_size};
}

bool FilesRig::quit_dialog_up() const {
    return app->quit_dialog->isVisible();
}

bool FilesRig::program_ended() const {
    // The count must be exactly one, so a buffer released twice does not pass as a proper end.
    return app->image.release_count() == 1 && app->image.data_buffer == nullptr &&
           !app->main_window->isVisible();
}

void FilesRig::click_cell(StringGrid* grid, int col, int row) {
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cell_rect(col, row).center());
    settle();
}

void FilesRig::double_click_cell(StringGrid* grid, int col, int row) {
    // A real double-click: press, release, then the double-click event.
    const QPoint at = grid->cell_rect(col, row).center();
    QTest::mouseClick(grid, Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid, Qt::LeftButton, {}, at);
    settle();
}

void FilesRig::edit_hex(int col, int row, const QString& keys) {
    edit_cell(main_window().hex_grid, main_window().hex_editor, "hex", col, row, keys);
}

void FilesRig::edit_ascii(int col, int row, const QString& keys) {
    edit_cell(main_window().ascii_grid, main_window().ascii_editor, "character", col, row, keys);
}

// Double-click opens the field, Backspace clears it and Return commits the keys. A failed check
// leaves this function but not the test that called it.
void FilesRig::edit_cell(StringGrid* grid, QLineEdit* field, const char* kind, int col, int row,
                         const QString& keys) {
    double_click_cell(grid, col, row);
    ASSERT_TRUE(field->isVisible()) << "no " << kind << " editor on (" << col << ", " << row << ")";
    ASSERT_TRUE(field->hasFocus());
    // The editor opens with its text selected: typing replaces it.
    QTest::keyClick(field, Qt::Key_Backspace);
    type_text(field, keys);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
}

// The second pass handles events that were posted while the first one ran.
void FilesRig::settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace tarvello::testing
