/*
 * Starts the program for a UI test and reads or answers its message dialog; start() has to come
 * before the message calls, which go through `app`.
 */
#include "tests/ui_common/app_rig.h"

#include "shell/main_window.h"
#include "shell/message_dialog.h"
#include "widgets/ui_style.h"

#include <QLabel>
#include <QPushButton>

namespace tarvello::testing {

AppRig::~AppRig() {
    set_screen_cursor(false);
}

void AppRig::start(TarvelloApp::Setup setup) {
    // On a second call the new program is built before the old one is destroyed.
    app = std::make_unique<TarvelloApp>(std::move(setup));
    app->show();
    app->main_window->end_splash();
}

bool AppRig::message_up() const {
    return app->message_dialog->isVisible();
}

QString AppRig::message_caption() const {
    return app->message_dialog->windowTitle();
}

QString AppRig::message_text() const {
    return app->message_dialog->text_label->text();
}

void AppRig::press_message_ok() {
    app->message_dialog->ok_button->click();
}

} // namespace tarvello::testing
