#include "operations/type_dialog.h"

#include "operations/read_dialog.h"
#include "operations/write_dialog.h"
#include "shell/main_window.h"
#include "tests/operations_ui/ui_rig.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace tarvello::testing {
namespace {

QRadioButton* button_of(TForm2& dialog, int index) {
    QRadioButton* buttons[] = {dialog.RadioButton1, dialog.RadioButton2, dialog.RadioButton3,
                               dialog.RadioButton4};
    return buttons[index];
}

TEST(TypeDialog, OkAdoptsTheCheckedTypeAndFreesTheMainWindow) {
    struct Case {
        int button;
        const char* label;
        std::int32_t eprom_type;
    };
    const Case cases[] = {
        {3, "27512", 8}, {1, "27128", 2}, {2, "27256", 4}, {0, "2764", 1}, {0, "2764", 1}};
    UiRig rig(ChipType::eprom_2764);
    TForm2& dialog = *rig.app->Form2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        rig.app->Form1->BitBtn7Click();
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_FALSE(rig.app->Form1->isEnabled());
        button_of(dialog, c.button)->setChecked(true);
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(rig.app->Form1->isEnabled());
        EXPECT_EQ(rig.app->Form1->Label1->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(rig.app->programmer.eprom_type, c.eprom_type);
    }
}

TEST(TypeDialog, CancelAndEscapeKeepTheTypeAndRestoreItsButton) {
    UiRig rig;
    rig.choose_type(4);
    TForm2& dialog = *rig.app->Form2;
    for (const bool by_escape : {false, true}) {
        SCOPED_TRACE(by_escape ? "Escape" : "Cancel");
        rig.app->Form1->BitBtn7Click();
        EXPECT_TRUE(dialog.RadioButton3->isChecked());
        dialog.RadioButton1->setChecked(true);
        if (by_escape) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            dialog.BitBtn2->click();
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(rig.app->Form1->isEnabled());
        EXPECT_EQ(rig.app->programmer.eprom_type, 4);
        EXPECT_EQ(rig.app->Form1->Label1->text(), QStringLiteral("27256"));
        EXPECT_TRUE(dialog.RadioButton3->isChecked());
        EXPECT_FALSE(dialog.RadioButton1->isChecked());
    }
}

TEST(TypeDialog, HasNoCloseBoxAndIgnoresCloseRequests) {
    UiRig rig;
    rig.app->Form1->BitBtn7Click();
    EXPECT_FALSE(rig.app->Form2->close());
    EXPECT_TRUE(rig.app->Form2->isVisible());
    EXPECT_FALSE(rig.app->Form2->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST(TypeDialog, The27512ReachesTheReadDialogDefault) {
    UiRig rig(ChipType::eprom_2764);
    rig.app->Form1->BitBtn4Click();
    EXPECT_EQ(rig.app->Form3->Edit2->text(), QStringLiteral("8192"));
    rig.app->Form3->BitBtn2->click();
    rig.choose_type(8);
    rig.app->Form1->BitBtn4Click();
    EXPECT_EQ(rig.app->Form3->Edit1->text(), QStringLiteral("0"));
    EXPECT_EQ(rig.app->Form3->Edit2->text(), QStringLiteral("65536"));
}

// The controls Tab visits, from `first` on, until it comes round again.
std::vector<QWidget*> tab_chain(QWidget* first) {
    std::vector<QWidget*> chain{first};
    for (QWidget* w = first->nextInFocusChain(); w != first; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled()) {
            chain.push_back(w);
        }
    }
    return chain;
}

TEST(DialogLayout, FocusStartsAtTheFirstControlOfTheTabOrder) {
    UiRig rig;
    rig.load_image(pattern(16));
    rig.app->Form1->BitBtn7Click();
    EXPECT_EQ(rig.app->Form2->focusWidget(), rig.app->Form2->RadioButton4);
    rig.app->Form2->BitBtn2->click();
    rig.app->Form1->BitBtn4Click();
    EXPECT_EQ(rig.app->Form3->focusWidget(), rig.app->Form3->BitBtn1);
    rig.app->Form3->BitBtn2->click();
    rig.app->Form1->BitBtn5Click();
    EXPECT_EQ(rig.app->Form4->focusWidget(), rig.app->Form4->BitBtn1);
    rig.app->Form4->BitBtn2->click();
}

TEST(DialogLayout, TabOrderOfTheParameterDialogs) {
    UiRig rig;
    TForm2& type = *rig.app->Form2;
    // Tab enters the group at its checked button only, then OK, Cancel.
    rig.app->Form1->BitBtn7Click();
    EXPECT_EQ(tab_chain(type.RadioButton4),
              (std::vector<QWidget*>{type.RadioButton4, type.BitBtn1, type.BitBtn2}));
    type.BitBtn2->click();
    TForm3& read = *rig.app->Form3;
    EXPECT_EQ(tab_chain(read.BitBtn1),
              (std::vector<QWidget*>{read.BitBtn1, read.BitBtn2, read.Edit1, read.Edit2}));
    TForm4& write = *rig.app->Form4;
    EXPECT_EQ(tab_chain(write.BitBtn1),
              (std::vector<QWidget*>{write.BitBtn1, write.BitBtn2, write.Edit1, write.Edit2,
                                     write.Edit3}));
}

} // namespace
} // namespace tarvello::testing
