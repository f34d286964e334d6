#include "shell/tarvello_app.h"

#include "editor/find_dialog.h"
#include "operations/progress_window.h"
#include "operations/read_dialog.h"
#include "operations/type_dialog.h"
#include "operations/write_dialog.h"
#include "shell/about_box.h"
#include "shell/main_window.h"
#include "shell/message_dialog.h"
#include "shell/quit_dialog.h"
#include "shell/ui_style.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

// The pictures live in the static `ui` library; naming their initialiser
// keeps the linker from dropping them. Q_INIT_RESOURCE must be called from
// outside any namespace.
static void init_pictures() {
    Q_INIT_RESOURCE(resources);
}

namespace tarvello {

namespace {

// Stands in for a port that could not be opened. The program never probes
// it (the hardware status says "NO HARDWARE!" at once), so it is never
// touched; it reads as a floating bus if it ever were.
class AbsentPort final : public Port {
public:
    void write_data(std::uint8_t) override {}
    void write_control(std::uint8_t) override {}
    std::uint8_t read_data() override { return 0xFF; }
    std::uint8_t read_status() override { return 0xFF; }
    std::uint8_t read_control() override { return 0xFF; }
};

// Swallows the user's input while the events held back during a chip loop
// are flushed.
class InputEater final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

OperationScope::~OperationScope() {
    if (QCoreApplication::instance() != nullptr) {
        InputEater eater;
        QCoreApplication::instance()->installEventFilter(&eater);
        QCoreApplication::processEvents();
        QCoreApplication::instance()->removeEventFilter(&eater);
    }
    app_.operation_running = false;
}

Port& TarvelloApp::port_of(OpenedPort& opened, std::unique_ptr<Port>& absent) {
    if (opened.port) {
        return *opened.port;
    }
    absent = std::make_unique<AbsentPort>();
    return *absent;
}

TarvelloApp::TarvelloApp(Setup setup)
    : opened_port(std::move(setup.port)), programmer(port_of(opened_port, absent_port)),
      file_chooser(std::move(setup.file_chooser)), allocator(std::move(setup.allocator)) {
    init_pictures();
    install_font_substitutes();
    // Creation order matters: the main window first (its creation handler
    // allocates the image, probes the board and starts the splash timer),
    // then the dialogs; the About box shows itself as the splash.
    Form1 = std::make_unique<TForm1>(*this);
    Form2 = std::make_unique<TForm2>(*this);
    Form3 = std::make_unique<TForm3>(*this);
    Form4 = std::make_unique<TForm4>(*this);
    AboutBox = std::make_unique<TAboutBox>(*this);
    Form6 = std::make_unique<TForm6>(*this);
    BtnBottomDlg = std::make_unique<TBtnBottomDlg>(*this);
    Form5 = std::make_unique<TForm5>(*this);
    Form7 = std::make_unique<TForm7>(*this);

#ifndef QT_NO_SESSIONMANAGER
    // A session logout would end the program without its close handler:
    // with unsaved edits, ask as Exit does and keep the session from ending.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, Form1.get(),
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
    if (!image.unsaved_edits()) {
        return true;
    }
    // With a dialog up the main window is disabled and the quit dialog may
    // already hold a command; it is left as it is.
    if (Form1->isEnabled()) {
        Form1->bitbtn0Click();
    }
    return false;
}

TarvelloApp::~TarvelloApp() {
    // The dialogs refer to the main window; let them go first.
    Form7.reset();
    Form5.reset();
    BtnBottomDlg.reset();
    Form6.reset();
    AboutBox.reset();
    Form4.reset();
    Form3.reset();
    Form2.reset();
    Form1.reset();
}

void TarvelloApp::show() {
    Form1->show();
    if (AboutBox->isVisible()) {
        AboutBox->raise();
        AboutBox->activateWindow();
    }
}

void TarvelloApp::show_message(const QString& caption, const QString& text, std::uint8_t code) {
    // A message still on the screen is taken down under its own code first,
    // so its hide re-enables the dialog that raised it, not the next one's.
    BtnBottomDlg->setVisible(false);
    BtnBottomDlg->setWindowTitle(caption);
    message_return = code;
    BtnBottomDlg->set_text(text);
    show_anew(BtnBottomDlg.get());
}

} // namespace tarvello
