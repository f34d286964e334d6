#pragma once

#include "shell/main_window.h"
#include "shell/tarvello_app.h"
#include "simulator/simulated_board.h"
#include "tests/ui_common/app_rig.h"
#include "tests/ui_common/ui_helpers.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;

namespace tarvello {
class StringGrid;
}

namespace tarvello::testing {

// What one run of a file dialog was given, as the user would have seen it.
struct DialogCall {
    QString title;
    QString filter;
    QString default_ext; // the extension a bare name gets (the real dialog's rule)
    QString file_name;   // the name proposed on entry
    QString folder;      // the folder it opens in
    bool save = false;
    QString selected_filter; // the filter shown on entry
};

// A fresh program past its splash, shown and active so that focus changes
// (and with them the editors' commits) are delivered. Without a board the
// port is absent ("NO HARDWARE!"); with one, a simulated bidirectional board
// holds a 2764, the program's start-up type. The file dialogs are answered
// from a queue instead of by a user; every run is recorded. A rig that
// remembers keeps its settings in a file of its own folder, where a
// restart finds them.
class FilesRig : public AppRig {
public:
    enum class Settings { none, remembered };
    explicit FilesRig(bool with_board = false, Settings settings = Settings::none);
    ~FilesRig();

    // Ends the program as its main() does (the windows and the settings
    // go) and starts it again with the same settings file and a fresh board.
    void restart();
    QString settings_file() const { return path(QStringLiteral("config/Tarvello.conf")); }

    MainWindow& main_window() { return *app->main_window; }

    // --- file dialogs ----------------------------------------------------------
    // The next dialog is confirmed with this path / cancelled.
    void answer(const QString& path, const QString& filter = {}) {
        answers.emplace_back(path);
        answer_filters.push_back(filter);
    }
    void cancel_next() {
        answers.emplace_back(std::nullopt);
        answer_filters.emplace_back();
    }
    std::vector<DialogCall> calls;
    std::deque<std::optional<QString>> answers;
    // The filter chosen with each answer; empty: the one the dialog showed.
    std::deque<QString> answer_filters;
    // Dialog runs for which no answer was queued (answered Cancel).
    int unexpected_dialogs = 0;

    // --- files in a fresh folder -------------------------------------------------
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    QString write_file(const QString& name, const std::vector<std::uint8_t>& bytes) const;
    static std::vector<std::uint8_t> read_file(const QString& path);
    static bool exists(const QString& path);

    // --- commands through the toolbar ------------------------------------------
    // Load button, answering the open dialog with `file`.
    void load(const QString& file);
    // Save button, answering the save dialog with `file`.
    void save(const QString& file);
    // Read button with the read dialog's proposed fields, then OK. Needs a board.
    void read_chip();
    // One byte changed through the hex editor, so the image has unsaved edits.
    void make_unsaved_edit();

    // --- state ---------------------------------------------------------------------
    std::vector<std::uint8_t> image() const;
    bool quit_dialog_up() const;
    // The close was granted: the block released and the window gone.
    bool program_ended() const;

    // --- the grids ---------------------------------------------------------------
    static void click_cell(StringGrid* grid, int col, int row);
    static void double_click_cell(StringGrid* grid, int col, int row);
    // Opens the hex editor on (col, row) by a double-click, replaces its
    // text by typing `keys` and commits with Enter.
    void edit_hex(int col, int row, const QString& keys);
    void edit_ascii(int col, int row, const QString& keys);
    // Lets queued events (focus changes) through.
    static void settle();

    SimulatedBoard* board = nullptr;
    bool with_board_ = false;
    Settings settings_ = Settings::none;

private:
    void start_program();
    void edit_cell(StringGrid* grid, QLineEdit* field, const char* kind, int col, int row,
                   const QString& keys);
};

} // namespace tarvello::testing
