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

QRadioButton* button_of(TypeDialog& dialog, int index) {
    QRadioButton* buttons[] = {dialog.type_2764_button, dialog.type_27128_button,
                               dialog.type_27256_button, dialog.type_27512_button};
    return buttons[index];
}

TEST(TypeDialog, OkAdoptsTheCheckedTypeAndFreesTheMainWindow) {
    struct Case {
        int button;
        const char* label;
        std::int32_t chip_type;
    };
    const Case cases[] = {
        {3, "27512", 8}, {1, "27128", 2}, {2, "27256", 4}, {0, "2764", 1}, {0, "2764", 1}};
    UiRig rig(ChipType::eprom_2764);
    TypeDialog& dialog = *rig.app->type_dialog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        rig.app->main_window->type_command();
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_FALSE(rig.app->main_window->isEnabled());
        button_of(dialog, c.button)->setChecked(true);
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(rig.app->main_window->isEnabled());
        EXPECT_EQ(rig.app->main_window->chip_type_label->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(rig.app->programmer.chip_type, static_cast<ChipType>(c.chip_type));
    }
}

TEST(TypeDialog, CancelAndEscapeKeepTheTypeAndRestoreItsButton) {
    UiRig rig;
    rig.choose_type(4);
    TypeDialog& dialog = *rig.app->type_dialog;
    for (const bool by_escape : {false, true}) {
        SCOPED_TRACE(by_escape ? "Escape" : "Cancel");
        rig.app->main_window->type_command();
        EXPECT_TRUE(dialog.type_27256_button->isChecked());
        dialog.type_2764_button->setChecked(true);
        if (by_escape) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            dialog.cancel_button->click();
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(rig.app->main_window->isEnabled());
        EXPECT_EQ(rig.app->programmer.chip_type, ChipType::eprom_27256);
        EXPECT_EQ(rig.app->main_window->chip_type_label->text(), QStringLiteral("27256"));
        EXPECT_TRUE(dialog.type_27256_button->isChecked());
        EXPECT_FALSE(dialog.type_2764_button->isChecked());
    }
}

TEST(TypeDialog, HasNoCloseBoxAndIgnoresCloseRequests) {
    UiRig rig;
    rig.app->main_window->type_command();
    EXPECT_FALSE(rig.app->type_dialog->close());
    EXPECT_TRUE(rig.app->type_dialog->isVisible());
    EXPECT_FALSE(rig.app->type_dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST(TypeDialog, The27512ReachesTheReadDialogDefault) {
    UiRig rig(ChipType::eprom_2764);
    rig.app->main_window->read_command();
    EXPECT_EQ(rig.app->read_dialog->count_field->text(), QStringLiteral("8192"));
    rig.app->read_dialog->cancel_button->click();
    rig.choose_type(8);
    rig.app->main_window->read_command();
    EXPECT_EQ(rig.app->read_dialog->start_field->text(), QStringLiteral("0"));
    EXPECT_EQ(rig.app->read_dialog->count_field->text(), QStringLiteral("65536"));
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
    rig.app->main_window->type_command();
    EXPECT_EQ(rig.app->type_dialog->focusWidget(), rig.app->type_dialog->type_27512_button);
    rig.app->type_dialog->cancel_button->click();
    rig.app->main_window->read_command();
    EXPECT_EQ(rig.app->read_dialog->focusWidget(), rig.app->read_dialog->ok_button);
    rig.app->read_dialog->cancel_button->click();
    rig.app->main_window->write_command();
    EXPECT_EQ(rig.app->write_dialog->focusWidget(), rig.app->write_dialog->ok_button);
    rig.app->write_dialog->cancel_button->click();
}

TEST(DialogLayout, TabOrderOfTheParameterDialogs) {
    UiRig rig;
    TypeDialog& type = *rig.app->type_dialog;
    // Tab enters the group at its checked button only, then OK, Cancel.
    rig.app->main_window->type_command();
    EXPECT_EQ(tab_chain(type.type_27512_button),
              (std::vector<QWidget*>{type.type_27512_button, type.ok_button, type.cancel_button}));
    type.cancel_button->click();
    ReadDialog& read = *rig.app->read_dialog;
    EXPECT_EQ(tab_chain(read.ok_button),
              (std::vector<QWidget*>{read.ok_button, read.cancel_button, read.start_field,
                                     read.count_field}));
    WriteDialog& write = *rig.app->write_dialog;
    EXPECT_EQ(tab_chain(write.ok_button),
              (std::vector<QWidget*>{write.ok_button, write.cancel_button, write.start_field,
                                     write.count_field, write.offset_field}));
}

} // namespace
} // namespace tarvello::testing
