// The About box as the splash that covers the main window for 1.5 s, and
// as the box "&Info" opens later.

#include "tests/shell_ui/shell_rig.h"

#include "shell/about_box.h"
#include "shell/main_window.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tarvello::testing {
namespace {

// The four columns of the splash's state table.
struct SplashState {
    bool box_visible;
    bool ok_visible;
    bool main_enabled;
    bool timer_running;
};

// Checks all four columns in one go. EXPECT rather than ASSERT lets one call report each column
// that differs, and `when` tells which step of a test it was.
void expect_state(TarvelloApp& app, SplashState want, const char* when) {
    EXPECT_EQ(app.about_box->isVisible(), want.box_visible) << when;
    // Whether OK is set visible, also while the box itself is hidden.
    EXPECT_EQ(app.about_box->ok_button->isVisibleTo(app.about_box.get()), want.ok_visible) << when;
    EXPECT_EQ(app.main_window->isEnabled(), want.main_enabled) << when;
    EXPECT_EQ(app.main_window->splash_timer->isActive(), want.timer_running) << when;
    // The box itself always takes input.
    EXPECT_TRUE(app.about_box->isEnabled()) << when;
}

// Runs on the real timer, unlike the tests that call end_splash themselves. The two waits lie on
// either side of its 1500 ms: 900 ms is too early, 900 + 700 = 1600 ms is past it.
TEST(Splash, CoversTheMainWindowUntilTheTimerEndsIt) {
    auto app = start_app();
    expect_state(*app, {true, false, false, true}, "at start");
    // Input to the main window is really blocked, not only greyed.
    EXPECT_FALSE(app->main_window->load_button->isEnabled());

    // qWait keeps the event loop running, without which the timer could not fire.
    QTest::qWait(900);
    expect_state(*app, {true, false, false, true}, "after 0.9 s");
    QTest::qWait(700);
    expect_state(*app, {false, true, true, false}, "after 1.6 s");
    EXPECT_TRUE(app->main_window->load_button->isEnabled());
}

TEST(Splash, ClicksOnTheCoveredMainWindowDoNothing) {
    auto app = start_app();
    int dialogs_opened = 0;
    // Replaces the rig's chooser with one that counts its calls; returning false leaves the load
    // without a file.
    app->file_chooser = [&](FileDialog&) {
        ++dialogs_opened;
        return false;
    };
    QTest::mouseClick(app->main_window->load_button, Qt::LeftButton);
    EXPECT_EQ(dialogs_opened, 0);
    app->main_window->end_splash();
    // The same click now gets through, which shows that the zero above came from the covered
    // window and not from a click that missed the button.
    QTest::mouseClick(app->main_window->load_button, Qt::LeftButton);
    EXPECT_EQ(dialogs_opened, 1);
}

TEST(Splash, InfoShowsTheBoxWithOkAndOkOrCloseBoxEndsIt) {
    auto app = started_past_splash();
    expect_state(*app, {false, true, true, false}, "after the timer");

    // With the splash timer stopped, the box comes up with OK and disables the main window again.
    app->main_window->about_command();
    expect_state(*app, {true, true, false, false}, "opened by Info");
    app->about_box->ok_button->click();
    expect_state(*app, {false, true, true, false}, "closed by OK");

    app->main_window->about_action->trigger();
    expect_state(*app, {true, true, false, false}, "opened by the Info menu item");
    // The box has a close box: a close request hides it like OK.
    EXPECT_TRUE(app->about_box->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    app->about_box->close();
    expect_state(*app, {false, true, true, false}, "closed by the close box");
    // Hidden, not destroyed: it comes up again.
    app->main_window->about_command();
    EXPECT_TRUE(app->about_box->isVisible());
}

TEST(Splash, EarlyCloseFreesTheMainWindowAndTheTimerOnlyShowsOkLater) {
    auto app = start_app();
    // Closing the box does not stop the timer, so the main window is free while OK is still
    // hidden.
    app->about_box->close();
    expect_state(*app, {false, false, true, true}, "splash closed early");
    // Ending the splash must also work on a box that is already hidden: it stops the timer and
    // makes OK visible for the next opening.
    app->main_window->end_splash();
    expect_state(*app, {false, true, true, false}, "timer after early close");
}

TEST(Splash, InfoBeforeTheTimerShowsNoOkAndTheTimerHidesTheBox) {
    auto app = start_app();
    app->about_box->close();
    // While the timer runs, the box opens in its splash form, without OK and with the main window
    // disabled.
    app->main_window->about_command();
    expect_state(*app, {true, false, false, true}, "Info before the timer");
    app->main_window->end_splash();
    expect_state(*app, {false, true, true, false}, "timer fired");
}

TEST(Splash, BoxTextsAndLayout) {
    auto app = start_app();
    AboutBox& box = *app->about_box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("INFO"));
    EXPECT_EQ(box.size(), QSize(299, 185));
    EXPECT_EQ(box.product_name->text(), QStringLiteral("Tarvello"));
    EXPECT_EQ(box.comments_label->text(),
              QStringLiteral("For UNI- and BIDIRECTIONAL  Printer Port"));
    // isVisibleTo asks whether the label itself is hidden within the box, whatever the state of
    // the box.
    EXPECT_FALSE(box.version_label->isVisibleTo(&box));
    EXPECT_EQ(box.notice_label->text(), QStringLiteral("Version " TARVELLO_VERSION));
    EXPECT_FALSE(box.credit_label->text().isEmpty());
    EXPECT_EQ(box.ok_button->text(), QStringLiteral("&OK"));
    // Each rectangle is relative to the widget's own parent, as geometry() returns it.
    const std::pair<QWidget*, QRect> table[] = {
        {box.panel, {6, 4, 287, 136}},
        {box.program_icon, {38, 34, 41, 39}},
        {box.product_name, {98, 27, 145, 22}},
        {box.notice_label, {98, 53, 133, 21}},
        {box.comments_label, {24, 83, 255, 18}},
        {box.credit_label, {24, 108, 181, 17}},
        {box.credit_name_label, {202, 108, 69, 16}},
        {box.ok_button, {113, 146, 72, 33}},
    };
    for (const auto& [widget, rect] : table) {
        EXPECT_EQ(widget->geometry(), rect) << rect.x() << "," << rect.y();
    }
}

TEST(Splash, CreditNameDecodedFromItsTable) {
    // The table holds each character lowered by the shift, never the name.
    ASSERT_EQ(AboutBox::credit_table.size(), 11u);
    ASSERT_NE(AboutBox::credit_shift, 0);
    QString by_hand;
    for (std::uint8_t code : AboutBox::credit_table) {
        // The sum is formed as an int and only then narrowed to a character, so it does not wrap
        // at 255.
        by_hand.append(QChar(static_cast<char16_t>(code + AboutBox::credit_shift)));
    }
    const QString name = AboutBox::decode_credit();
    EXPECT_EQ(name, by_hand);
    EXPECT_EQ(name.size(), 11);
    // by_hand uses the same table and shift, so a wrong shift would pass the comparison above;
    // unprintable characters can still give it away.
    for (QChar ch : name) {
        EXPECT_TRUE(ch.isPrint()) << int(ch.unicode());
    }

    // Every show rebuilds the label from the table.
    auto app = started_past_splash();
    // Overwrites the label first, so that the name can only be back if about_command wrote it
    // again.
    app->about_box->credit_name_label->setText(QStringLiteral("stale"));
    app->main_window->about_command();
    EXPECT_EQ(app->about_box->credit_name_label->text(), name);
}

} // namespace
} // namespace tarvello::testing
