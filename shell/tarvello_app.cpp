#include "shell/tarvello_app.h"

#include "editor/find_dialog.h"
#include "operations/progress_window.h"
#include "operations/read_dialog.h"
#include "operations/stop_signals.h"
#include "operations/type_dialog.h"
#include "operations/write_dialog.h"
#include "shell/about_box.h"
#include "shell/app_host.h"
#include "shell/main_window.h"
#include "shell/message_dialog.h"
#include "shell/quit_dialog.h"
#include "widgets/focus_frame_style.h"
#include "widgets/ui_style.h"
#include "widgets/user_input.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

#include <cstdio>

// The pictures live in the static `ui` library; naming their initialiser
// keeps the linker from dropping them. Q_INIT_RESOURCE must be called from
// outside any namespace.
static void init_pictures() {
    Q_INIT_RESOURCE(resources);
}

namespace tarvello {

namespace {

// Swallows the user's input while the events held back during a chip loop
// are flushed.
class InputEater final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        // Mouse moves go through: they start nothing, and the widgets under
        // the pointer should show it there.
        return event->type() != QEvent::MouseMove && is_user_input(event->type());
    }
};

} // namespace

void TarvelloApp::end_operation() {
    if (QCoreApplication::instance() != nullptr) {
        InputEater eater;
        QCoreApplication::instance()->installEventFilter(&eater);
        QCoreApplication::processEvents();
        QCoreApplication::instance()->removeEventFilter(&eater);
    }
    operation_running = false;
    if (stop_signals_flag().load()) {
        // The loop stopped for a signal; end once its caller has shown the
        // result, from the event loop.
        QMetaObject::invokeMethod(
            main_window.get(), [this] { end_on_signal(); }, Qt::QueuedConnection);
    }
}

OperationHost& TarvelloApp::operation_host() {
    return *host;
}

TarvelloApp::TarvelloApp(Setup setup)
    : session(std::move(setup.port)), opened_port(session.port()), programmer(session.programmer()),
      file_chooser(std::move(setup.file_chooser)), allocator(std::move(setup.allocator)),
      settings(std::move(setup.settings)) {
    init_pictures();
    install_font_substitutes();
    install_focus_frame_style();
    // Creation order matters: the main window first (its creation handler
    // allocates the image, probes the board and starts the splash timer),
    // then the dialogs; the About box shows itself as the splash.
    host = std::make_unique<AppHost>(*this);
    main_window = std::make_unique<MainWindow>(*this);
    type_dialog = std::make_unique<TypeDialog>(*host);
    read_dialog = std::make_unique<ReadDialog>(*host);
    write_dialog = std::make_unique<WriteDialog>(*host);
    about_box = std::make_unique<AboutBox>(*this);
    quit_dialog = std::make_unique<QuitDialog>(*this);
    message_dialog = std::make_unique<MessageDialog>(*this);
    find_dialog = std::make_unique<FindDialog>(*host);
    progress_window = std::make_unique<ProgressWindow>(*host);

#ifndef QT_NO_SESSIONMANAGER
    // A session logout would end the program without its close handler:
    // with unsaved edits, ask as Exit does and keep the session from ending.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, main_window.get(),
                         [this](QSessionManager& manager) {
                             if (manager.allowsInteraction() && !session_may_end()) {
                                 manager.cancel();
                                 manager.release();
                             }
                         });
    }
#endif
}

bool TarvelloApp::session_may_end() {
    if (main_window->isEnabled()) {
        main_window->commit_open_editor();
    }
    if (!image.unsaved_edits()) {
        return true;
    }
    // With a dialog up the main window is disabled and the quit dialog may
    // already hold a command; it is left as it is.
    if (main_window->isEnabled()) {
        main_window->exit_command();
    }
    return false;
}

TarvelloApp::~TarvelloApp() {
    // The dialogs refer to the main window; let them go first.
    progress_window.reset();
    find_dialog.reset();
    message_dialog.reset();
    quit_dialog.reset();
    about_box.reset();
    write_dialog.reset();
    read_dialog.reset();
    type_dialog.reset();
    main_window.reset();
}

void TarvelloApp::end_on_signal() {
    if (busy() || ending_) {
        return;
    }
    ending_ = true;
    std::fprintf(stderr, "tarvello: ending on signal %d\n", stop_signal_number());
    // Whatever ran last, the board ends idle: no pulse, no programming
    // voltage, the chip's outputs off.
    programmer.reset_programmer();
    // As Exit with "No": nothing is asked and nothing unsaved is kept.
    image.close_allowed = true;
    main_window->request_close();
    QCoreApplication::exit(128 + stop_signal_number());
}

void TarvelloApp::show() {
    main_window->show();
    if (about_box->isVisible()) {
        about_box->raise();
        about_box->activateWindow();
    }
}

void TarvelloApp::load_start_file(const QString& path) {
    main_window->load_path(path);
}

void TarvelloApp::show_message(const QString& caption, const QString& text, FocusField field) {
    // A message still on the screen is taken down under its own code first,
    // so its hide re-enables the dialog that raised it, not the next one's.
    message_dialog->setVisible(false);
    message_dialog->setWindowTitle(caption);
    focus_return = field;
    message_dialog->set_text(text);
    if (stop_signals_flag().load()) {
        // The program ends in a moment; the terminal keeps what it said.
        std::fprintf(stderr, "tarvello: %s: %s\n", caption.toLocal8Bit().constData(),
                     text.toLocal8Bit().constData());
    }
    show_anew(message_dialog.get());
}

} // namespace tarvello
