// The message dialog: which dialog it locks while it is up, where OK puts
// the focus, a second message over a first, and no way out but OK.

#include "tests/shell_ui/shell_rig.h"

#include "editor/find_dialog.h"
#include "operations/read_dialog.h"
#include "operations/write_dialog.h"
#include "shell/main_window.h"
#include "shell/message_dialog.h"

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace tarvello::testing {
namespace {

struct CodeCase {
    FocusField code;
    // The dialog that raised the message, and its field at fault; null for
    // codes that name none.
    std::function<QWidget*(TarvelloApp&)> dialog;
    std::function<QLineEdit*(TarvelloApp&)> field;
};

QWidget* none(TarvelloApp&) {
    return nullptr;
}
QLineEdit* no_field(TarvelloApp&) {
    return nullptr;
}

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << "code " << int(c.code);
}

// Values no caller passes, one past the last field and the largest the type
// holds: they name no field.
constexpr auto past_the_last = static_cast<FocusField>(7);
constexpr auto largest_code = static_cast<FocusField>(255);

// The window system activates a window asynchronously; wait for the focus
// to arrive where OK put it.
bool focus_reaches(QWidget* field) {
    return QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, 1000);
}

class MessageCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(MessageCodes, LocksTheRaisingDialogAndReturnsTheFocus) {
    const CodeCase& c = GetParam();
    auto app = started_past_splash();
    MessageDialog& message = *app->message_dialog;
    QWidget* dialogs[] = {app->read_dialog.get(), app->write_dialog.get(), app->find_dialog.get()};
    QWidget* raiser = c.dialog(*app);
    if (raiser != nullptr) {
        raiser->show();
        raiser->activateWindow();
        ASSERT_TRUE(raiser->isEnabled());
    }
    const bool main_enabled = app->main_window->isEnabled();

    app->show_message(QStringLiteral("READ EPROM"), QStringLiteral("start address eprom invalid"),
                      c.code);
    EXPECT_TRUE(message.isVisible());
    EXPECT_TRUE(message.isEnabled());
    EXPECT_EQ(message.windowTitle(), QStringLiteral("READ EPROM"));
    EXPECT_EQ(message.text_label->text(), QStringLiteral("start address eprom invalid"));
    EXPECT_EQ(app->focus_return, c.code);
    EXPECT_EQ(message.focusWidget(), message.ok_button);
    for (QWidget* d : dialogs) {
        EXPECT_EQ(d->isEnabled(), d != raiser) << d->metaObject()->className();
    }
    // The message never touches the main window.
    EXPECT_EQ(app->main_window->isEnabled(), main_enabled);

    message.ok_button->click();
    EXPECT_FALSE(message.isVisible());
    for (QWidget* d : dialogs) {
        EXPECT_TRUE(d->isEnabled()) << d->metaObject()->className();
    }
    EXPECT_EQ(app->main_window->isEnabled(), main_enabled);
    if (QLineEdit* field = c.field(*app)) {
        EXPECT_EQ(field->window()->focusWidget(), field);
        EXPECT_TRUE(focus_reaches(field));
        // The wrong entry is selected: the next digit replaces it.
        EXPECT_EQ(field->selectedText(), field->text());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
        EXPECT_EQ(field->text(), QStringLiteral("7"));
    }
    // The code stays until the next caller sets it.
    EXPECT_EQ(app->focus_return, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    AllCodes, MessageCodes,
    ::testing::Values(CodeCase{FocusField::none, none, no_field},
                      CodeCase{FocusField::read_start,
                               [](TarvelloApp& a) -> QWidget* { return a.read_dialog.get(); },
                               [](TarvelloApp& a) { return a.read_dialog->start_field; }},
                      CodeCase{FocusField::read_count,
                               [](TarvelloApp& a) -> QWidget* { return a.read_dialog.get(); },
                               [](TarvelloApp& a) { return a.read_dialog->count_field; }},
                      CodeCase{FocusField::chip_start,
                               [](TarvelloApp& a) -> QWidget* { return a.write_dialog.get(); },
                               [](TarvelloApp& a) { return a.write_dialog->start_field; }},
                      CodeCase{FocusField::byte_count,
                               [](TarvelloApp& a) -> QWidget* { return a.write_dialog.get(); },
                               [](TarvelloApp& a) { return a.write_dialog->count_field; }},
                      CodeCase{FocusField::data_start,
                               [](TarvelloApp& a) -> QWidget* { return a.write_dialog.get(); },
                               [](TarvelloApp& a) { return a.write_dialog->offset_field; }},
                      CodeCase{FocusField::find_address,
                               [](TarvelloApp& a) -> QWidget* { return a.find_dialog.get(); },
                               [](TarvelloApp& a) { return a.find_dialog->address_field; }},
                      CodeCase{past_the_last, none, no_field},
                      CodeCase{largest_code, none, no_field}),
    [](const ::testing::TestParamInfo<CodeCase>& info) {
        return "code_" + std::to_string(static_cast<int>(info.param.code));
    });

TEST(MessageDialog, SecondMessageReplacesTheFirstAndOneOkClosesIt) {
    auto app = started_past_splash();
    MessageDialog& message = *app->message_dialog;
    app->show_message(QStringLiteral("EMPTY TEST"), QStringLiteral("Eprom is empty!"),
                      FocusField::none);
    // The main window stays usable under a code-0 message, so another
    // command raises a second one.
    ASSERT_TRUE(app->main_window->isEnabled());
    app->read_dialog->show();
    app->show_message(QStringLiteral("READ EPROM"), QStringLiteral("number of bytes invalid"),
                      FocusField::read_count);
    EXPECT_TRUE(message.isVisible());
    EXPECT_EQ(message.windowTitle(), QStringLiteral("READ EPROM"));
    EXPECT_EQ(message.text_label->text(), QStringLiteral("number of bytes invalid"));
    EXPECT_FALSE(app->read_dialog->isEnabled());

    message.ok_button->click();
    EXPECT_FALSE(message.isVisible());
    EXPECT_TRUE(app->read_dialog->isEnabled());
    EXPECT_TRUE(focus_reaches(app->read_dialog->count_field));
}

TEST(MessageDialog, ReplacedMessageFreesTheDialogItLocked) {
    auto app = started_past_splash();
    app->find_dialog->show();
    app->show_message(QStringLiteral("FIND"), QStringLiteral("Invalid address"),
                      FocusField::find_address);
    ASSERT_FALSE(app->find_dialog->isEnabled());
    // A result message taking its place must not leave the find dialog locked.
    app->show_message(QStringLiteral("LOAD FILE"), QStringLiteral("Load error"), FocusField::none);
    EXPECT_TRUE(app->find_dialog->isEnabled());
    EXPECT_EQ(app->message_dialog->windowTitle(), QStringLiteral("LOAD FILE"));
}

TEST(MessageDialog, NoCloseBox) {
    auto app = started_past_splash();
    MessageDialog& message = *app->message_dialog;
    EXPECT_FALSE(message.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(message.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    app->show_message(QStringLiteral("WRITE"), QStringLiteral("Write error"), FocusField::none);

    // The window manager's close request is refused; the keys that answer
    // it (Enter, Space, Escape: all press OK) are in the dialog key table.
    EXPECT_FALSE(message.close());
    EXPECT_TRUE(message.isVisible());
}

TEST(MessageDialog, LayoutAndALongTextThatWidensOnlyItsOwnShow) {
    auto app = started_past_splash();
    MessageDialog& message = *app->message_dialog;
    EXPECT_EQ(message.windowTitle(), QStringLiteral("Dialog"));
    EXPECT_FALSE(message.isVisible());
    const auto expect_design_layout = [&](const char* when) {
        EXPECT_EQ(message.size(), QSize(253, 124)) << when;
        EXPECT_EQ(message.bevel->geometry(), QRect(6, 10, 239, 65)) << when;
        EXPECT_EQ(message.warning_image->geometry(), QRect(18, 25, 31, 37)) << when;
        EXPECT_EQ(message.text_label->pos(), QPoint(54, 34)) << when;
        EXPECT_EQ(message.ok_button->geometry(), QRect(95, 84, 55, 32)) << when;
    };
    expect_design_layout("at start");
    EXPECT_EQ(message.ok_button->text(), QStringLiteral("&OK"));
    EXPECT_FALSE(message.warning_image->pixmap().isNull());

    // A file error names its cause; the text must stay inside the window.
    app->show_message(QStringLiteral("LOAD FILE"),
                      QStringLiteral("Load error: /home/user/images/some/long/path/eprom.dat: "
                                     "Permission denied"),
                      FocusField::none);
    EXPECT_LE(message.text_label->geometry().right(), message.width());
    EXPECT_LE(message.ok_button->geometry().right(), message.width());
    message.ok_button->click();
    // The next short message comes up at the design size again.
    app->show_message(QStringLiteral("SAVE FILE"), QStringLiteral("Save error"), FocusField::none);
    expect_design_layout("after a long message");
}

} // namespace
} // namespace tarvello::testing
