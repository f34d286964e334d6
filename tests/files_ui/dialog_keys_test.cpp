// The keys of every dialog as a user's keyboard delivers them: to the
// focused control. Enter, keypad Enter and Space press the focused button;
// in a field or on a radio button Enter presses the default button and
// Space presses nothing; Escape is Cancel (OK where that is the only one).

#include "tests/files_ui/files_rig.h"

#include "editor/find_dialog.h"
#include "operations/read_dialog.h"
#include "operations/type_dialog.h"
#include "operations/write_dialog.h"
#include "shell/about_box.h"
#include "shell/message_dialog.h"
#include "shell/quit_dialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace tarvello::testing {
namespace {

enum class Dialog { read, write, type, find, quit, message, about };

// The dialog window and, by role, its buttons and the controls that take
// the focus in it.
struct Opened {
    QWidget* window = nullptr;
    std::map<std::string, QPushButton*> buttons; // "OK", "Cancel", "Yes", "No"
    std::map<std::string, QWidget*> controls;    // buttons, fields, radio buttons
};

// A program with a board and a 512-byte image holding an unsaved edit, so
// that every dialog can be opened.
std::unique_ptr<FilesRig> prepared_rig() {
    auto rig = std::make_unique<FilesRig>(true);
    rig->load(rig->write_file("chip.dat", pattern(512)));
    rig->make_unsaved_edit();
    return rig;
}

Opened open_dialog(FilesRig& rig, Dialog dialog) {
    TarvelloApp& app = *rig.app;
    MainWindow& main = rig.main_window();
    Opened o;
    switch (dialog) {
    case Dialog::read: {
        // The read is held by the unsaved edit; No lets it go on.
        main.read_button->click();
        app.quit_dialog->no_button->click();
        ReadDialog& d = *app.read_dialog;
        o = {&d, {{"OK", d.ok_button}, {"Cancel", d.cancel_button}}, {}};
        o.controls = {{"start field", d.start_field}, {"count field", d.count_field}};
        break;
    }
    case Dialog::write: {
        main.write_button->click();
        WriteDialog& d = *app.write_dialog;
        o = {&d, {{"OK", d.ok_button}, {"Cancel", d.cancel_button}}, {}};
        o.controls = {{"start field", d.start_field},
                      {"count field", d.count_field},
                      {"offset field", d.offset_field},
                      {"bytes box", d.bytes_box}};
        break;
    }
    case Dialog::type: {
        main.type_button->click();
        TypeDialog& d = *app.type_dialog;
        o = {&d, {{"OK", d.ok_button}, {"Cancel", d.cancel_button}}, {}};
        o.controls = {{"radio button", d.button_of(ChipType::eprom_27128)}};
        break;
    }
    case Dialog::find: {
        main.find_button->click();
        FindDialog& d = *app.find_dialog;
        o = {&d, {{"OK", d.ok_button}, {"Cancel", d.cancel_button}}, {}};
        o.controls = {{"address field", d.address_field}};
        break;
    }
    case Dialog::quit: {
        main.load_button->click();
        QuitDialog& d = *app.quit_dialog;
        o = {&d, {{"Yes", d.yes_button}, {"No", d.no_button}, {"Cancel", d.cancel_button}}, {}};
        break;
    }
    case Dialog::message:
        app.show_message(QStringLiteral("WRITE"), QStringLiteral("Write error"));
        o = {app.message_dialog.get(), {{"OK", app.message_dialog->ok_button}}, {}};
        break;
    case Dialog::about:
        main.about_action->trigger();
        o = {app.about_box.get(), {{"OK", app.about_box->ok_button}}, {}};
        break;
    }
    for (const auto& [name, button] : o.buttons) {
        o.controls[name] = button;
    }
    return o;
}

// Makes a window the active one, as the window manager does with a
// dialog that comes up; windows that went away before may still hand the
// activation around for a moment.
bool activate(QWidget* window) {
    return QTest::qWaitFor(
        [window] {
            if (QApplication::activeWindow() != window) {
                window->activateWindow();
                return false;
            }
            return true;
        },
        2000);
}

// Puts everything back as it was before the dialog opened.
void close_everything(FilesRig& rig) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != rig.app->main_window.get()) {
            w->setVisible(false);
        }
    }
    // The offscreen platform leaves the focus on a hidden window; the main
    // window takes it back, as a window manager gives it.
    EXPECT_TRUE(activate(rig.app->main_window.get()));
}

TEST(DialogKeys, TheFocusedControlDecidesWhatAKeyPresses) {
    struct Case {
        Dialog dialog;
        const char* name;
        const char* focus;
        // What Return, keypad Enter, Space and Escape press; "" for nothing.
        const char* on_return;
        const char* on_enter;
        const char* on_space;
        const char* on_escape;
    };
    const Case cases[] = {
        {Dialog::read, "read", "OK", "OK", "OK", "OK", "Cancel"},
        {Dialog::read, "read", "Cancel", "Cancel", "Cancel", "Cancel", "Cancel"},
        {Dialog::read, "read", "start field", "OK", "OK", "", "Cancel"},
        {Dialog::read, "read", "count field", "OK", "OK", "", "Cancel"},
        {Dialog::write, "write", "OK", "OK", "OK", "OK", "Cancel"},
        {Dialog::write, "write", "Cancel", "Cancel", "Cancel", "Cancel", "Cancel"},
        {Dialog::write, "write", "start field", "OK", "OK", "", "Cancel"},
        {Dialog::write, "write", "count field", "OK", "OK", "", "Cancel"},
        {Dialog::write, "write", "offset field", "OK", "OK", "", "Cancel"},
        {Dialog::write, "write", "bytes box", "OK", "OK", "", "Cancel"},
        {Dialog::type, "type", "radio button", "OK", "OK", "", "Cancel"},
        {Dialog::type, "type", "OK", "OK", "OK", "OK", "Cancel"},
        {Dialog::type, "type", "Cancel", "Cancel", "Cancel", "Cancel", "Cancel"},
        {Dialog::find, "find", "address field", "OK", "OK", "", "Cancel"},
        {Dialog::find, "find", "OK", "OK", "OK", "OK", "Cancel"},
        {Dialog::find, "find", "Cancel", "Cancel", "Cancel", "Cancel", "Cancel"},
        {Dialog::quit, "quit", "Yes", "Yes", "Yes", "Yes", "Cancel"},
        {Dialog::quit, "quit", "No", "No", "No", "No", "Cancel"},
        {Dialog::quit, "quit", "Cancel", "Cancel", "Cancel", "Cancel", "Cancel"},
        {Dialog::message, "message", "OK", "OK", "OK", "OK", "OK"},
        {Dialog::about, "About box", "OK", "OK", "OK", "OK", "OK"},
    };
    struct Key {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* Case::*expected;
    };
    const Key keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, &Case::on_return},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, &Case::on_enter},
        {"Space", Qt::Key_Space, Qt::NoModifier, &Case::on_space},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, &Case::on_escape},
    };
    auto rig = prepared_rig();
    for (const Case& c : cases) {
        for (const Key& k : keys) {
            SCOPED_TRACE(std::string(c.name) + " dialog, focus on " + c.focus + ", " + k.name);
            const Opened o = open_dialog(*rig, c.dialog);
            ASSERT_TRUE(o.window->isVisible());
            ASSERT_TRUE(activate(o.window));
            QWidget* control = o.controls.at(c.focus);
            control->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), control);

            std::string pressed;
            std::vector<QMetaObject::Connection> watching;
            for (const auto& [name, button] : o.buttons) {
                watching.push_back(
                    QObject::connect(button, &QPushButton::clicked, [&pressed, role = name] {
                        pressed += pressed.empty() ? role : " " + role;
                    }));
            }
            QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
            FilesRig::settle();
            for (const auto& connection : watching) {
                QObject::disconnect(connection);
            }
            EXPECT_EQ(pressed, c.*k.expected);
            close_everything(*rig);
            if (!rig->app->image.unsaved_edits()) {
                // An answer took the edit away (the read replaced the image):
                // start again from a fresh program.
                rig = prepared_rig();
            }
        }
    }
}

} // namespace
} // namespace tarvello::testing
