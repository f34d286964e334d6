/*
 * Drives the find dialog with real key presses and checks what it hands to its search callback,
 * what it shows and when it closes. Each test opens the dialog, types into whichever widget has
 * the focus and presses a key to search or leave. The callback records the pattern and answers
 * with a flag the test sets, so the dialog's reaction to a match or a miss is tested without any
 * image. The program has its own main because widgets need a QApplication before the first test
 * runs.
 */
#include "editor/search_dialog.h"

#include "tests/temp_folder.h"
#include "tests/ui_common/ui_helpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tarvello {
namespace {

using namespace std::string_literals;
using testing::press_key_in;

// The dialog over a stand-in main window, with a search that records what
// it was asked for and finds whatever `found` says.
class SearchDialogTest : public ::testing::Test {
protected:
    // The callback reads found when the search is made, so a test can change the answer after the
    // dialog is built.
    SearchDialogTest()
        : dialog(&owner, [this](const std::string& pattern) {
              searches.push_back(pattern);
              return found;
          }) {
        owner.resize(200, 100);
        owner.show();
    }

    // Waits for the window to be on screen, as the keys typed next go to the focused widget. Call
    // it before type().
    void open() {
        dialog.setVisible(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

    QWidget owner;
    std::vector<std::string> searches;
    bool found = true;
    // Declared last, so it is built after the owner, the list and the flag it refers to, and
    // destroyed before them.
    SearchDialog dialog;
};

TEST_F(SearchDialogTest, HasACaptionOfItsOwnAndOpensWithTheFieldFocusedAndTheOwnerDisabled) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find bytes"));
    open();
    EXPECT_EQ(QApplication::focusWidget(), dialog.pattern_field);
    EXPECT_TRUE(dialog.hex_choice->isChecked());
    EXPECT_FALSE(owner.isEnabled());
}

TEST_F(SearchDialogTest, EnterInTheFieldSearchesForTheHexBytesAndAMatchClosesTheDialog) {
    open();
    type(QStringLiteral("C3 00 E0"));
    press_key_in(&dialog, Qt::Key_Return);
    // The callback gets the parsed bytes, not the text: eight characters typed arrive as three
    // bytes.
    EXPECT_EQ(searches, std::vector<std::string>{"\xC3\x00\xE0"s});
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(dialog.last_pattern(), "\xC3\x00\xE0"s);
}

TEST_F(SearchDialogTest, BadInputOrNoMatchKeepsTheDialogOpenWithTheReason) {
    struct Case {
        QString input;
        bool found;
        QString note;
        // 0 when the input is refused before any search is made; 1 when the pattern is good but
        // nothing matches.
        std::size_t searches;
    };
    const Case cases[] = {
        {QStringLiteral("C3 0"), true, QStringLiteral("An odd number of hex digits"), 0},
        {QStringLiteral("C3 G0"), true, QStringLiteral("Not a hex digit: 'G'"), 0},
        {QString(), true, QStringLiteral("Nothing to find"), 0},
        {QStringLiteral("C3"), false, QStringLiteral("Not found"), 1},
    };
    for (const Case& c : cases) {
        // All cases share one dialog and one list, so the count starts again each time.
        searches.clear();
        found = c.found;
        open();
        testing::type_into(dialog.pattern_field, c.input);
        press_key_in(&dialog, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible()) << c.input.toStdString();
        EXPECT_TRUE(dialog.note_label->text().startsWith(c.note))
            << c.input.toStdString() << " gave: " << dialog.note_label->text().toStdString();
        EXPECT_EQ(searches.size(), c.searches) << c.input.toStdString();
        // The focus must still be in the field, or the 0 typed below would not reach it and clear
        // the note.
        EXPECT_EQ(QApplication::focusWidget(), dialog.pattern_field);
        // The note goes with the next key typed.
        type(QStringLiteral("0"));
        EXPECT_TRUE(dialog.note_label->text().isEmpty());
        press_key_in(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(SearchDialogTest, EscapeAndEnterOnCancelCloseWithoutSearching) {
    for (const bool tab_to_cancel : {false, true}) {
        open();
        type(QStringLiteral("41"));
        if (tab_to_cancel) {
            // Field, the hex choice, Find, Cancel: the radio buttons are one
            // stop of the tab chain.
            for (int i = 0; i < 3; ++i) {
                press_key_in(&dialog, Qt::Key_Tab);
            }
            ASSERT_EQ(QApplication::focusWidget(), dialog.cancel_button);
            press_key_in(&dialog, Qt::Key_Return);
        } else {
            press_key_in(&dialog, Qt::Key_Escape);
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(searches.empty());
        EXPECT_TRUE(owner.isEnabled());
    }
}

TEST_F(SearchDialogTest, TheTextChoiceSearchesForTheCharactersAsBytes) {
    open();
    type(QStringLiteral("C3 A"));
    press_key_in(&dialog, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog.hex_choice);
    // With one tab stop for both choices, an arrow key moves between them and checks the one it
    // lands on.
    press_key_in(&dialog, Qt::Key_Right);
    EXPECT_TRUE(dialog.text_choice->isChecked());
    // Enter on a radio button presses the default button, Find.
    press_key_in(&dialog, Qt::Key_Return);
    // As text this is four bytes, the space included; as hex it would be refused for the single
    // digit A.
    EXPECT_EQ(searches, std::vector<std::string>{"C3 A"});
    EXPECT_EQ(dialog.kind(), PatternKind::text);
}

TEST_F(SearchDialogTest, TheLastPatternIsOfferedAgainSelectedSoEnterRepeatsAndTypingReplaces) {
    open();
    type(QStringLiteral("AA55"));
    press_key_in(&dialog, Qt::Key_Return);
    open();
    EXPECT_EQ(dialog.pattern_field->text(), QStringLiteral("AA55"));
    EXPECT_EQ(dialog.pattern_field->selectedText(), QStringLiteral("AA55"));
    press_key_in(&dialog, Qt::Key_Return);
    // The old text is selected again, so FF replaces it. Without the selection the field would
    // hold both, and the last search would be for more than the one byte FF.
    open();
    type(QStringLiteral("FF"));
    press_key_in(&dialog, Qt::Key_Return);
    // The outer parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(searches, (std::vector<std::string>{"\xAA\x55"s, "\xAA\x55"s, "\xFF"s}));
}

} // namespace
} // namespace tarvello

int main(int argc, char** argv) {
    const tarvello::testing::PrivateHome home;
    // Set before QApplication is made, since Qt picks its platform plugin then. A value already in
    // the environment is kept, so the tests can also run on a real display.
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
