#pragma once

#include "buffer/image_buffer.h"
#include "programmer/port.h"
#include "programmer/programmer.h"
#include "shell/port_setup.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace tarvello {

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TAboutBox;
class TBtnBottomDlg;
struct FileDialog;

// The application object: the program-wide state and the nine windows, in
// the order they are created. Every window holds a reference to it and
// reaches the others through it. A test builds a fresh one.
class TarvelloApp {
public:
    struct Setup {
        // The opened port; a null port means it could not be opened.
        OpenedPort port;
        // Allocation of the image block (tests make it fail).
        ImageBuffer::Allocator allocator;
        // Runs the two file dialogs; tests answer them instead of a user.
        // Returns true when the user confirmed; the chosen name is left in
        // the dialog's FileName.
        std::function<bool(FileDialog&)> file_chooser;
    };

    explicit TarvelloApp(Setup setup);
    ~TarvelloApp();
    TarvelloApp(const TarvelloApp&) = delete;
    TarvelloApp& operator=(const TarvelloApp&) = delete;

    // Shows the main window (and keeps the splash in front of it).
    void show();

    // Sets the message dialog's caption, message_return and text, then shows
    // it anew. Returns at once.
    void show_message(const QString& caption, const QString& text, std::uint8_t code);

    // A session logout asks whether the program may end: true when nothing
    // unsaved would be lost; otherwise false, and the quit dialog asks as
    // Exit does.
    bool session_may_end();

    // True while a chip loop runs: every command handler does nothing then,
    // so the repaints the loops allow cannot start a second command.
    bool busy() const { return operation_running; }

    // --- program-wide state ----------------------------------------------
    ImageBuffer image; // data_buffer, data_size, data_loaded, data_saved, close_allowed
    OpenedPort opened_port;
    std::unique_ptr<Port> absent_port; // stands in when the port could not be opened
    Programmer programmer;             // port_mode, eprom_type, unidirectional_mode, a14/a15 lines
    std::int32_t page_number = 0;
    std::int32_t page_base = 0;
    std::uint8_t message_return = 0;
    std::uint8_t pending_action = 0;
    bool compare_mode = false;
    bool operation_running = false;
    std::function<bool(FileDialog&)> file_chooser;
    ImageBuffer::Allocator allocator;

    // --- the nine windows, in creation order ------------------------------
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm2> Form2;
    std::unique_ptr<TForm3> Form3;
    std::unique_ptr<TForm4> Form4;
    std::unique_ptr<TAboutBox> AboutBox;
    std::unique_ptr<TForm6> Form6;
    std::unique_ptr<TBtnBottomDlg> BtnBottomDlg;
    std::unique_ptr<TForm5> Form5;
    std::unique_ptr<TForm7> Form7;

private:
    static Port& port_of(OpenedPort& opened, std::unique_ptr<Port>& absent);
};

// Marks a chip loop as running for its lifetime. The loops let the windows
// repaint but hold back the user's clicks and keys; when the loop ends,
// those are thrown away rather than delivered late to whatever is under the
// mouse by then (a second click on OK must not start a second write).
class OperationScope {
public:
    explicit OperationScope(TarvelloApp& app) : app_(app) { app_.operation_running = true; }
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

private:
    TarvelloApp& app_;
};

} // namespace tarvello
