/*
 * Drives the chip type dialog in a complete running program and checks what the user and the
 * programmer end up with. A test opens the dialog through the main window's command, checks a
 * radio button, ends the dialog by key or click, and then compares the label, the programmer's
 * chip type and the buttons. UiRig has been through the dialog once when its constructor returns,
 * so the test of the start type uses StartRig instead. The last tests follow focus and Tab order
 * through the type, read and write dialogs.
 */
#include "operations/type_dialog.h"

#include "operations/port_setup.h"
#include "operations/read_dialog.h"
#include "operations/write_dialog.h"
#include "shell/command_line.h"
#include "shell/main_window.h"
#include "tests/operations_ui/ui_rig.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvello::testing {
namespace {

// One button per row of the chip table, captioned with its name, where the
// form has always had them: two columns, smallest chip top left, then down.
// The program as it starts from these arguments, before the user chose a
// type (none is remembered: the rig's settings have no store).
class StartRig : public AppRig {
public:
    // Takes the same way from arguments to port as UiRig's second constructor, but stops after
    // start(): choosing a type there would hide the start type under test.
    explicit StartRig(const QStringList& arguments) {
        const CommandLine command =
            parse_command_line(QStringList{QStringLiteral("tarvello")} + arguments);
        TarvelloApp::Setup setup;
        setup.port = open_backend(command.backend);
        setup.file_chooser = [](FileDialog&) { return false; };
        start(std::move(setup));
    }
};

// With the simulated board and no type chosen, the start type is the chip
// in its socket (make run's 27512), so a first write goes to that chip.
TEST(TypeDialog, TheSimulatedChipIsTheStartTypeUntilOneIsChosen) {
    const struct {
        QStringList arguments;
        const char* type;
    } cases[] = {
        {{"--simulate"}, "27512"},
        {{"--simulate", "--sim-chip", "27256"}, "27256"},
        {{"--simulate=uni", "--sim-chip", "2764"}, "2764"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        StartRig rig(c.arguments);
        EXPECT_EQ(rig.app->main_window->chip_type_label->text(), QLatin1String(c.type));
        EXPECT_EQ(chip_name(rig.app->programmer.chip_type), std::string_view(c.type));
        // The start type is shown and used but does not count as the user's choice.
        EXPECT_FALSE(rig.app->settings.chip_type_chosen());
    }
}

TEST(TypeDialog, ButtonsAreTheChipTableRowsInTheirPlaces) {
    UiRig rig;
    TypeDialog& dialog = *rig.app->type_dialog;
    ASSERT_EQ(dialog.type_buttons.size(), chip_table.size());
    for (std::size_t i = 0; i < chip_table.size(); ++i) {
        EXPECT_EQ(dialog.type_buttons[i]->text(), QString::fromLatin1(chip_table[i].name));
        EXPECT_EQ(dialog.button_of(chip_table[i].type), dialog.type_buttons[i]);
    }
    const struct {
        ChipType type;
        QRect geometry;
    } places[] = {
        {ChipType::eprom_2764, {8, 24, 57, 17}},
        {ChipType::eprom_27128, {8, 48, 63, 17}},
        {ChipType::eprom_27256, {88, 24, 61, 17}},
        {ChipType::eprom_27512, {88, 48, 61, 17}},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(std::string(chip_name(place.type)));
        // geometry() is relative to the parent, so the numbers above are places inside the group;
        // the next line makes sure the group is that parent.
        EXPECT_EQ(dialog.button_of(place.type)->geometry(), place.geometry);
        EXPECT_EQ(dialog.button_of(place.type)->parentWidget(), dialog.type_group);
    }
    // The group ends 8 pixels right of its rightmost button (157 wide for two
    // columns) and keeps its size; the dialog only grows for its caption
    // (DialogWindows.WideEnoughForTheirCaptions), which moves the group along.
    int right = 0;
    // QRect::right() is left + width - 1, hence the + 1. For the 27512 button that gives 88 + 61 =
    // 149, and 8 pixels of margin bring the group to 157.
    for (const QRadioButton* button : dialog.type_buttons) {
        right = std::max(right, button->geometry().right() + 1);
    }
    EXPECT_EQ(dialog.type_group->size(), QSize(right + 8, 73));
    EXPECT_EQ(dialog.type_group->y(), 10);
    EXPECT_EQ(dialog.height(), 138);
    // The focus chain runs through the buttons in table order, then OK and
    // Cancel.
    std::vector<QWidget*> chain;
    QWidget* const first = dialog.type_buttons.front();
    QWidget* w = first;
    // The focus chain is a ring that also holds widgets other than buttons, so the cast picks the
    // buttons out. Testing at the end lets the first button in before the walk can stop at it.
    do {
        if (qobject_cast<QAbstractButton*>(w) != nullptr) {
            chain.push_back(w);
        }
        w = w->nextInFocusChain();
    } while (w != first);
    std::vector<QWidget*> expected(dialog.type_buttons.begin(), dialog.type_buttons.end());
    expected.push_back(dialog.ok_button);
    expected.push_back(dialog.cancel_button);
    EXPECT_EQ(chain, expected);
}

TEST(TypeDialog, OkAdoptsTheCheckedTypeAndFreesTheMainWindow) {
    // The rig starts with the 2764, so the first case is a real change. The 2764 twice at the end
    // covers OK on the type already in use, which has to close the dialog and free the main window
    // just the same.
    const ChipType cases[] = {ChipType::eprom_27512, ChipType::eprom_27128, ChipType::eprom_27256,
                              ChipType::eprom_2764, ChipType::eprom_2764};
    UiRig rig(ChipType::eprom_2764);
    TypeDialog& dialog = *rig.app->type_dialog;
    for (const ChipType type : cases) {
        const QString name = QString::fromLatin1(chip_name(type));
        SCOPED_TRACE(name.toStdString());
        rig.app->main_window->type_command();
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_FALSE(rig.app->main_window->isEnabled());
        dialog.button_of(type)->setChecked(true);
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(rig.app->main_window->isEnabled());
        EXPECT_EQ(rig.app->main_window->chip_type_label->text(), name);
        EXPECT_EQ(rig.app->programmer.chip_type, type);
    }
}

TEST(TypeDialog, CancelAndEscapeKeepTheTypeAndRestoreItsButton) {
    UiRig rig;
    // A type other than the rig's own 27512, so that falling back to the start value cannot pass
    // for keeping the type.
    rig.choose_type(ChipType::eprom_27256);
    TypeDialog& dialog = *rig.app->type_dialog;
    for (const bool by_escape : {false, true}) {
        SCOPED_TRACE(by_escape ? "Escape" : "Cancel");
        rig.app->main_window->type_command();
        // In the second round this also shows that the choice cancelled in the first has left no
        // trace.
        EXPECT_TRUE(dialog.button_of(ChipType::eprom_27256)->isChecked());
        // Radio buttons exclude one another, so this unchecks the 27256 and the dialog has to put
        // both buttons back.
        dialog.button_of(ChipType::eprom_2764)->setChecked(true);
        if (by_escape) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            dialog.cancel_button->click();
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(rig.app->main_window->isEnabled());
        EXPECT_EQ(rig.app->programmer.chip_type, ChipType::eprom_27256);
        EXPECT_EQ(rig.app->main_window->chip_type_label->text(), QStringLiteral("27256"));
        EXPECT_TRUE(dialog.button_of(ChipType::eprom_27256)->isChecked());
        EXPECT_FALSE(dialog.button_of(ChipType::eprom_2764)->isChecked());
    }
}

TEST(TypeDialog, HasNoCloseBoxAndIgnoresCloseRequests) {
    UiRig rig;
    rig.app->main_window->type_command();
    // close() returns whether the widget was closed, so false means that the dialog refused the
    // close event.
    EXPECT_FALSE(rig.app->type_dialog->close());
    EXPECT_TRUE(rig.app->type_dialog->isVisible());
    EXPECT_FALSE(rig.app->type_dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST(TypeDialog, The27512ReachesTheReadDialogDefault) {
    UiRig rig(ChipType::eprom_2764);
    rig.app->main_window->read_command();
    // 8192 is the whole 2764. The dialog has now been shown with that count, so the 65536 below
    // proves that the proposal is worked out anew on opening.
    EXPECT_EQ(rig.app->read_dialog->count_field->text(), QStringLiteral("8192"));
    rig.app->read_dialog->cancel_button->click();
    rig.choose_type(ChipType::eprom_27512);
    rig.app->main_window->read_command();
    EXPECT_EQ(rig.app->read_dialog->start_field->text(), QStringLiteral("0"));
    EXPECT_EQ(rig.app->read_dialog->count_field->text(), QStringLiteral("65536"));
}

// The controls Tab visits, from `first` on, until it comes round again.
std::vector<QWidget*> tab_chain(QWidget* first) {
    std::vector<QWidget*> chain{first};
    for (QWidget* w = first->nextInFocusChain(); w != first; w = w->nextInFocusChain()) {
        // Unchecked radio buttons drop out by their focus policy, which lacks Qt::TabFocus while
        // another button of the group is checked. Visibility is not asked, so the chain of a
        // closed dialog can be taken too.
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
    // focusWidget() is the dialog's own record of its focused child, so the window need not be
    // active. Focus is at the checked button, the rig's 27512, not at the first of the group.
    EXPECT_EQ(rig.app->type_dialog->focusWidget(),
              rig.app->type_dialog->button_of(ChipType::eprom_27512));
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
    QRadioButton* checked = type.button_of(ChipType::eprom_27512);
    EXPECT_EQ(tab_chain(checked),
              (std::vector<QWidget*>{checked, type.ok_button, type.cancel_button}));
    type.cancel_button->click();
    ReadDialog& read = *rig.app->read_dialog;
    // The stops of the read and write dialogs do not depend on a checked button, so neither has to
    // be opened.
    EXPECT_EQ(tab_chain(read.ok_button),
              (std::vector<QWidget*>{read.ok_button, read.cancel_button, read.start_field,
                                     read.count_field, read.verify_box}));
    WriteDialog& write = *rig.app->write_dialog;
    EXPECT_EQ(tab_chain(write.ok_button),
              (std::vector<QWidget*>{write.ok_button, write.cancel_button, write.start_field,
                                     write.count_field, write.offset_field, write.bytes_box}));
}

} // namespace
} // namespace tarvello::testing
