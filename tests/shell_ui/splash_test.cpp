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

void expect_state(TarvelloApp& app, SplashState want, const char* when) {
    EXPECT_EQ(app.AboutBox->isVisible(), want.box_visible) << when;
    // Whether OK is set visible, also while the box itself is hidden.
    EXPECT_EQ(app.AboutBox->OKButton->isVisibleTo(app.AboutBox.get()), want.ok_visible) << when;
    EXPECT_EQ(app.Form1->isEnabled(), want.main_enabled) << when;
    EXPECT_EQ(app.Form1->Timer1->isActive(), want.timer_running) << when;
    // The box itself always takes input.
    EXPECT_TRUE(app.AboutBox->isEnabled()) << when;
}

TEST(Splash, CoversTheMainWindowUntilTheTimerEndsIt) {
    auto app = start_app();
    expect_state(*app, {true, false, false, true}, "at start");
    // Input to the main window is really blocked, not only greyed.
    EXPECT_FALSE(app->Form1->BitBtn1->isEnabled());

    QTest::qWait(900);
    expect_state(*app, {true, false, false, true}, "after 0.9 s");
    QTest::qWait(700);
    expect_state(*app, {false, true, true, false}, "after 1.6 s");
    EXPECT_TRUE(app->Form1->BitBtn1->isEnabled());
}

TEST(Splash, ClicksOnTheCoveredMainWindowDoNothing) {
    auto app = start_app();
    int dialogs_opened = 0;
    app->file_chooser = [&](FileDialog&) {
        ++dialogs_opened;
        return false;
    };
    QTest::mouseClick(app->Form1->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(dialogs_opened, 0);
    app->Form1->Timer1Timer();
    QTest::mouseClick(app->Form1->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(dialogs_opened, 1);
}

TEST(Splash, InfoShowsTheBoxWithOkAndOkOrCloseBoxEndsIt) {
    auto app = started_past_splash();
    expect_state(*app, {false, true, true, false}, "after the timer");

    app->Form1->N1Click();
    expect_state(*app, {true, true, false, false}, "opened by Info");
    app->AboutBox->OKButton->click();
    expect_state(*app, {false, true, true, false}, "closed by OK");

    app->Form1->N1->trigger();
    expect_state(*app, {true, true, false, false}, "opened by the Info menu item");
    // The box has a close box: a close request hides it like OK.
    EXPECT_TRUE(app->AboutBox->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    app->AboutBox->close();
    expect_state(*app, {false, true, true, false}, "closed by the close box");
    // Hidden, not destroyed: it comes up again.
    app->Form1->N1Click();
    EXPECT_TRUE(app->AboutBox->isVisible());
}

TEST(Splash, EarlyCloseFreesTheMainWindowAndTheTimerOnlyShowsOkLater) {
    auto app = start_app();
    app->AboutBox->close();
    expect_state(*app, {false, false, true, true}, "splash closed early");
    app->Form1->Timer1Timer();
    expect_state(*app, {false, true, true, false}, "timer after early close");
}

TEST(Splash, InfoBeforeTheTimerShowsNoOkAndTheTimerHidesTheBox) {
    auto app = start_app();
    app->AboutBox->close();
    app->Form1->N1Click();
    expect_state(*app, {true, false, false, true}, "Info before the timer");
    app->Form1->Timer1Timer();
    expect_state(*app, {false, true, true, false}, "timer fired");
}

TEST(Splash, BoxTextsAndLayout) {
    auto app = start_app();
    TAboutBox& box = *app->AboutBox;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("INFO"));
    EXPECT_EQ(box.size(), QSize(299, 185));
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("Tarvello"));
    EXPECT_EQ(box.Comments->text(), QStringLiteral("For UNI- and BIDIRECTIONAL  Printer Port"));
    EXPECT_FALSE(box.Version->isVisibleTo(&box));
    EXPECT_FALSE(box.Notice->text().isEmpty());
    EXPECT_FALSE(box.Label1->text().isEmpty());
    EXPECT_EQ(box.OKButton->text(), QStringLiteral("&OK"));
    const std::pair<QWidget*, QRect> table[] = {
        {box.Panel1, {6, 4, 287, 136}},       {box.ProgramIcon, {38, 34, 41, 39}},
        {box.ProductName, {98, 27, 145, 22}}, {box.Notice, {98, 53, 133, 21}},
        {box.Comments, {24, 83, 255, 18}},    {box.Label1, {24, 108, 181, 17}},
        {box.Label2, {202, 108, 69, 16}},     {box.OKButton, {113, 146, 72, 33}},
    };
    for (const auto& [widget, rect] : table) {
        EXPECT_EQ(widget->geometry(), rect) << rect.x() << "," << rect.y();
    }
}

TEST(Splash, CreditNameDecodedFromItsTable) {
    // The table holds each character lowered by the shift, never the name.
    ASSERT_EQ(TAboutBox::credit_table.size(), 11u);
    ASSERT_NE(TAboutBox::credit_shift, 0);
    QString by_hand;
    for (std::uint8_t code : TAboutBox::credit_table) {
        by_hand.append(QChar(static_cast<char16_t>(code + TAboutBox::credit_shift)));
    }
    const QString name = TAboutBox::decode_credit();
    EXPECT_EQ(name, by_hand);
    EXPECT_EQ(name.size(), 11);
    for (QChar ch : name) {
        EXPECT_TRUE(ch.isPrint()) << int(ch.unicode());
    }

    // Every show rebuilds the label from the table.
    auto app = started_past_splash();
    app->AboutBox->Label2->setText(QStringLiteral("stale"));
    app->Form1->N1Click();
    EXPECT_EQ(app->AboutBox->Label2->text(), name);
}

} // namespace
} // namespace tarvello::testing
