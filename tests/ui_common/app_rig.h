#pragma once

#include "shell/tarvello_app.h"

#include <QString>

#include <memory>

namespace tarvello::testing {

// The base of a test rig: a fresh program, shown and past its splash, and
// the message dialog as a test reads and answers it.
class AppRig {
public:
    std::unique_ptr<TarvelloApp> app;

    bool message_up() const;
    QString message_caption() const;
    QString message_text() const;
    void press_message_ok();

protected:
    AppRig() = default;
    // Leaves no hourglass behind for the next test.
    ~AppRig();
    AppRig(const AppRig&) = delete;
    AppRig& operator=(const AppRig&) = delete;

    // Creates the program from `setup`, shows it and ends the splash at
    // once instead of after 1.5 s.
    void start(TarvelloApp::Setup setup);
};

} // namespace tarvello::testing
