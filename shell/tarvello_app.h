#pragma once

#include "image/image_buffer.h"
#include "image/image_model.h"
#include "operations/chip_session.h"
#include "operations/focus_field.h"
#include "operations/port_setup.h"
#include "protocol/programmer.h"
#include "shell/held_command.h"
#include "shell/program_settings.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace tarvello {

class AppHost;
class MainWindow;
class TypeDialog;
class ReadDialog;
class WriteDialog;
class FindDialog;
class QuitDialog;
class ProgressWindow;
class AboutBox;
class MessageDialog;
struct FileDialog;
class OperationHost;

// The application object: the program-wide state and the nine windows, in
// the order they are created. The shell's windows hold a reference to it;
// the dialogs of operations/ and editor/ see it through `host`. A test
// builds a fresh one.
class TarvelloApp {
public:
    struct Setup {
        // The opened port; a null port means it could not be opened.
        OpenedPort port;
        // Allocation of the image block (tests make it fail).
        ImageBuffer::Allocator allocator;
        // Runs the two file dialogs; tests answer them instead of a user.
        // Returns true when the user confirmed; the chosen name is left in
        // the dialog's file_name.
        std::function<bool(FileDialog&)> file_chooser;
        // What is remembered between runs; the default remembers nothing.
        ProgramSettings settings;
    };

    explicit TarvelloApp(Setup setup);
    ~TarvelloApp();
    TarvelloApp(const TarvelloApp&) = delete;
    TarvelloApp& operator=(const TarvelloApp&) = delete;

    // Shows the main window (and keeps the splash in front of it).
    void show();
    // The file named on the command line: loaded as Load loads it, and a
    // file that cannot be loaded is reported as Load reports it, leaving the
    // program running with no image.
    void load_start_file(const QString& path);

    // Sets the message dialog's caption, focus_return and text, then shows
    // it anew. Returns at once.
    void show_message(const QString& caption, const QString& text,
                      FocusField field = FocusField::none);

    // A session logout asks whether the program may end: true when nothing
    // unsaved would be lost; otherwise false, and the quit dialog asks as
    // Exit does.
    bool session_may_end();

    // A stop signal came: ends the program as Exit with "No" does (the board
    // reset, the windows gone, the event loop told to end; the write-back
    // follows in run_program). While a chip loop runs it does nothing: the
    // loop sees the signal flag, stops, and end_operation calls this again
    // once the board is idle.
    void end_on_signal();

    // True while a chip loop runs: every command handler does nothing then,
    // so the repaints the loops allow cannot start a second command.
    bool busy() const { return operation_running; }

    // A chip loop ended: the clicks and keys held back while it ran are
    // thrown away rather than delivered late to whatever is under the mouse
    // by then (a second click on OK must not start a second write), and a
    // loop that stopped for a signal ends the program.
    void end_operation();

    // What the chip dialogs and the find dialog are given of the program.
    OperationHost& operation_host();

    // --- program-wide state ----------------------------------------------
    ImageBuffer image; // data_buffer, data_size, data_loaded, data_saved, close_allowed
    // What the windows follow of the image: every change goes through it.
    ImageModel image_model{image};
    // The opened port, the programmer over it and the board detection; the
    // chip commands run through it as tarvello-cli's do.
    ChipSession session;
    const OpenedPort& opened_port; // the session's
    Programmer& programmer;        // the session's: board_mode, chip_type, ...
    FocusField focus_return = FocusField::none;
    HeldCommand held_command = HeldCommand::none;
    QString held_file; // the file a held load_named loads
    bool compare_mode = false;
    bool operation_running = false;
    std::function<bool(FileDialog&)> file_chooser;
    ImageBuffer::Allocator allocator;
    ProgramSettings settings;

    // The dialogs' view of this object (see app_host.h).
    std::unique_ptr<AppHost> host;

    // --- the nine windows, in creation order ------------------------------
    std::unique_ptr<MainWindow> main_window;
    std::unique_ptr<TypeDialog> type_dialog;
    std::unique_ptr<ReadDialog> read_dialog;
    std::unique_ptr<WriteDialog> write_dialog;
    std::unique_ptr<AboutBox> about_box;
    std::unique_ptr<QuitDialog> quit_dialog;
    std::unique_ptr<MessageDialog> message_dialog;
    std::unique_ptr<FindDialog> find_dialog;
    std::unique_ptr<ProgressWindow> progress_window;

private:
    bool ending_ = false;
};

} // namespace tarvello
