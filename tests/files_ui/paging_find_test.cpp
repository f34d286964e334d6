// The page keys in both grids and the find dialog.

#include "tests/files_ui/files_rig.h"

#include "editor/find_dialog.h"
#include "editor/string_grid.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvello::testing {
namespace {

// Puts images of known bytes into the real windows and checks where the view and cursor end up
// after page keys, paging buttons and a search by address. The view is 16 rows of 16 bytes, so
// 8192 bytes make 512 rows and the last view starts at row 496. The paging tests build a new rig
// for each case, while FindTest keeps one rig and one dialog through a whole test. The top left
// cell is checked along with the row number, so a moved counter over stale cells fails.
TEST(PageKeys, MoveTheViewAndTheCursorThroughTheImage) {
    struct Case {
        const char* name;
        std::size_t size;
        int start_row;
        QKeyCombination keys;
        // The view and the cursor's cell in it afterwards, starting from
        // cell (6, 6).
        int first_row;
        int col, row;
    };
    // Moves stop at the image's bounds. 8193 bytes make 513 rows, so Page Down from 496 can go
    // just one row, to 497, and the cursor keeps its cell (6, 6) because the view did move.
    const Case cases[] = {
        // Page Up and Down move the view by the rows shown, and the cursor
        // with it.
        {"page down", 8192, 0, Qt::Key_PageDown, 16, 6, 6},
        // No rows to go to: the cursor goes a page, or to the last byte.
        {"page down at the end", 8192, 496, Qt::Key_PageDown, 496, 15, 15},
        {"page up", 8192, 80, Qt::Key_PageUp, 64, 6, 6},
        {"page up at the start", 8192, 0, Qt::Key_PageUp, 0, 0, 0},
        // Home and End: the row's first and last byte.
        {"end", 8192, 48, Qt::Key_End, 48, 15, 6},
        {"home", 8192, 112, Qt::Key_Home, 112, 0, 6},
        // Ctrl+Home and Ctrl+End: the image's.
        {"ctrl+end", 8192, 48, Qt::CTRL | Qt::Key_End, 496, 15, 15},
        {"ctrl+home", 8192, 112, Qt::CTRL | Qt::Key_Home, 0, 0, 0},
        // 8193 bytes: the last row holds one byte, at the bottom of the view.
        {"ctrl+end, one byte in the last row", 8193, 0, Qt::CTRL | Qt::Key_End, 497, 0, 15},
        {"page down onto the one-byte row", 8193, 496, Qt::Key_PageDown, 497, 6, 6},
    };
    for (const Case& c : cases) {
        for (const bool hex : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (hex ? ", hex grid" : ", character grid"));
            FilesRig rig;
            const auto bytes = pattern(c.size);
            rig.load(rig.write_file("chip.dat", bytes));
            rig.main_window().show_rows_from(c.start_row);
            // The click goes to the hex grid even when the character grid gets the key, so that
            // pass also needs the two grids to share the cursor beforehand.
            FilesRig::click_cell(rig.main_window().hex_grid, 6, 6);
            StringGrid* grid = hex ? rig.main_window().hex_grid : rig.main_window().ascii_grid;
            grid->setFocus();
            // The key goes to whichever widget holds the focus, so setFocus() has to come first.
            QTest::keyClick(QApplication::focusWidget(), c.keys.key(), c.keys.keyboardModifiers());
            EXPECT_EQ(rig.main_window().first_row(), c.first_row);
            EXPECT_EQ(rig.main_window().hex_grid->cell(0, 0),
                      QString::asprintf("%02X", static_cast<unsigned>(bytes[16 * c.first_row])));
            EXPECT_EQ(grid->col(), c.col);
            EXPECT_EQ(grid->row(), c.row);
            // The other grid follows.
            StringGrid* other = hex ? rig.main_window().ascii_grid : rig.main_window().hex_grid;
            EXPECT_EQ(other->col(), c.col);
            EXPECT_EQ(other->row(), c.row);
            // Rounded up so that a partly filled row counts: 8192 gives 512 and 8193 gives 513.
            const int rows = static_cast<int>((c.size + 15) / 16);
            // Next stays enabled while a row lies below the view: with 513 rows it is on at 496
            // and off at 497.
            EXPECT_EQ(rig.main_window().next_page_button->isEnabled(), c.first_row < rows - 16);
            EXPECT_EQ(rig.main_window().previous_page_button->isEnabled(), c.first_row > 0);
        }
    }
}

TEST(PagingButtons, EachButtonMovesTheViewByTheRowsShown) {
    // The order must match the buttons array below, which is indexed by the enum's value.
    enum class Button { first, previous, next, last };
    struct Case {
        const char* name;
        std::size_t size;
        int start_row;
        Button button;
        int first_row;
    };
    // Previous from row 5 stops at 0 rather than -11, and Next from 496 of 513 rows stops at 497
    // rather than 512, so the view stays full.
    const Case cases[] = {
        {"first", 8192, 80, Button::first, 0},
        {"previous", 8192, 80, Button::previous, 64},
        {"previous to the start", 8192, 16, Button::previous, 0},
        {"previous from a row between pages", 8192, 5, Button::previous, 0},
        {"next", 8192, 80, Button::next, 96},
        {"next to the end", 8192, 480, Button::next, 496},
        {"last", 8192, 80, Button::last, 496},
        // 8193 bytes: the last row, with its one byte, at the bottom.
        {"last, one byte in the last row", 8193, 0, Button::last, 497},
        {"next onto the one-byte row", 8193, 496, Button::next, 497},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilesRig rig;
        const auto bytes = pattern(c.size);
        rig.load(rig.write_file("chip.dat", bytes));
        rig.main_window().show_rows_from(c.start_row);
        MainWindow& f = rig.main_window();
        QPushButton* const buttons[] = {f.first_page_button, f.previous_page_button,
                                        f.next_page_button, f.last_page_button};
        QPushButton* button = buttons[static_cast<int>(c.button)];
        // click() does nothing on a disabled button, so a badly chosen start row would otherwise
        // look like a view that failed to move.
        ASSERT_TRUE(button->isEnabled());
        button->click();
        EXPECT_EQ(f.first_row(), c.first_row);
        EXPECT_EQ(f.hex_grid->cell(0, 0),
                  QString::asprintf("%02X", static_cast<unsigned>(bytes[16 * c.first_row])));
        const int rows = static_cast<int>((c.size + 15) / 16);
        const bool last = c.first_row >= rows - 16;
        EXPECT_EQ(f.next_page_button->isEnabled(), !last);
        EXPECT_EQ(f.last_page_button->isEnabled(), !last);
        EXPECT_EQ(f.previous_page_button->isEnabled(), c.first_row > 0);
        EXPECT_EQ(f.first_page_button->isEnabled(), c.first_row > 0);
    }
}

// Starts each test with the view on page 2 (row 32) and the dialog open. Being away from row 0
// lets a test tell a view left alone from one sent to the start.
class FindTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.load(rig.write_file("chip.dat", pattern(8192)));
        rig.main_window().next_page_button->click();
        rig.main_window().next_page_button->click(); // page 2
        open();
    }
    // A failed ASSERT leaves just this helper, not the test that called it. From SetUp() the
    // failure still keeps the test body from running.
    void open() {
        rig.main_window().find_button->click();
        FilesRig::settle();
        ASSERT_TRUE(dialog().isVisible());
    }
    FindDialog& dialog() { return *rig.app->find_dialog; }
    QLineEdit* field() { return dialog().address_field; }
    // Clears the old text first, since keyClicks() would add to it; an empty string therefore
    // leaves the field empty. Going key by key lets the field refuse single characters.
    void type(const QString& keys) {
        field()->selectAll();
        QTest::keyClick(field(), Qt::Key_Backspace);
        QTest::keyClicks(field(), keys);
    }

    FilesRig rig;
};

TEST_F(FindTest, ShowsTheRowOfTheAddressAtTheTopWithItsCellSelected) {
    EXPECT_FALSE(rig.main_window().isEnabled());
    EXPECT_EQ(field()->text(), "0");
    struct Case {
        const char* text;
        // The address's row at the top, as far as the image's end lets it.
        int first_row;
        int col, row; // the found byte's cell
    };
    // Decimal 300 is 18 * 16 + 12, so row 18 goes to the top and column 12 is selected; leading
    // zeros do not make it octal. Address 8191 is in row 511, but the view cannot start beyond
    // 496, so its cell is in row 15.
    const Case cases[] = {{"8191", 496, 15, 15}, {"$1F00", 496, 0, 0}, {"0x1FFF", 496, 15, 15},
                          {"$0", 0, 0, 0},       {"00300", 18, 12, 0}, {"0", 0, 0, 0},
                          {"256", 16, 0, 0},     {"255", 15, 15, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (!dialog().isVisible()) {
            open();
        }
        // The field keeps the last text typed.
        type(QString::fromLatin1(c.text));
        dialog().ok_button->click();
        FilesRig::settle();
        EXPECT_FALSE(dialog().isVisible());
        EXPECT_TRUE(rig.main_window().isEnabled());
        EXPECT_EQ(rig.main_window().first_row(), c.first_row);
        EXPECT_EQ(
            rig.main_window().hex_grid->cell(0, 0),
            QString::asprintf("%02X", static_cast<unsigned>(pattern(8192)[16 * c.first_row])));
        for (const StringGrid* grid : {rig.main_window().hex_grid, rig.main_window().ascii_grid}) {
            EXPECT_EQ(grid->col(), c.col);
            EXPECT_EQ(grid->row(), c.row);
        }
        // The hex grid has the keyboard, so Enter edits the found byte.
        EXPECT_EQ(rig.main_window().focusWidget(), rig.main_window().hex_grid);
        // Opened again to see that the text comes back as typed, prefix and leading zeros
        // included.
        open();
        EXPECT_EQ(field()->text(), c.text);
        dialog().cancel_button->click();
    }
}

TEST_F(FindTest, InvalidAddressReturnsTheFocusToTheField) {
    // 8192 and $2000 are the same address, one past the last byte. The empty text and the bare
    // prefixes hold no number at all.
    for (const char* text : {"8192", "", "65535", "99999", "$2000", "$", "0x"}) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        type(QString::fromLatin1(text));
        dialog().ok_button->click();
        FilesRig::settle();
        ASSERT_TRUE(rig.message_up());
        EXPECT_EQ(rig.message_caption(), "FIND");
        EXPECT_EQ(rig.message_text(), "Invalid address: 0 to 8191, or $0000 to $1FFF");
        EXPECT_EQ(rig.app->focus_return, FocusField::find_address);
        EXPECT_TRUE(dialog().isVisible());
        EXPECT_FALSE(dialog().isEnabled());
        // Still on page 2, as 32 / 16 gives: a refused address must not move the view.
        EXPECT_EQ(rig.app->main_window->first_row() / 16, 2);
        rig.press_message_ok();
        FilesRig::settle();
        EXPECT_TRUE(dialog().isEnabled());
        EXPECT_TRUE(dialog().isVisible());
        EXPECT_EQ(dialog().focusWidget(), field());
        EXPECT_EQ(QApplication::focusWidget(), field());
        EXPECT_EQ(rig.app->main_window->first_row() / 16, 2);
    }
}

TEST_F(FindTest, FieldHoldsOnlyDigits) {
    type("1a2b-3 ");
    EXPECT_EQ(field()->text(), "123");
    type("x");
    EXPECT_EQ(field()->text(), "");
    type("123456");
    EXPECT_EQ(field()->text(), "12345");
    const int decimal_width = field()->width();
    // A "$" switches the field to hex digits and widens it to the right,
    // inside the dialog.
    type("$1g F0z0");
    EXPECT_EQ(field()->text(), "$1F00");
    EXPECT_GT(field()->width(), decimal_width);
    EXPECT_LE(field()->geometry().right(), dialog().width());
    type("42");
    EXPECT_EQ(field()->width(), decimal_width);
}

TEST_F(FindTest, EnterIsOkAndEscapeIsCancel) {
    type("1000");
    QTest::keyClick(field(), Qt::Key_Escape);
    FilesRig::settle();
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(rig.app->main_window->first_row() / 16, 2);
    EXPECT_TRUE(rig.main_window().isEnabled());

    open();
    // The field is the dialog's focus widget (which window is active is the
    // window manager's business).
    EXPECT_EQ(dialog().focusWidget(), field());
    // Nothing is typed after reopening: 1000 has survived the Escape, and 1000 / 16 puts row 62 at
    // the top.
    QTest::keyClick(field(), Qt::Key_Return);
    FilesRig::settle();
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(rig.main_window().first_row(), 1000 / 16);
}

TEST(Find, OnlyOfferedWithMoreThanOnePage) {
    // 256 bytes fill the 16 rows exactly, so there is nowhere to go; byte 257 starts a 17th row.
    for (const std::size_t size : {0u, 256u, 257u}) {
        SCOPED_TRACE(size);
        FilesRig rig;
        rig.load(rig.write_file("chip.dat", pattern(size)));
        EXPECT_EQ(rig.main_window().find_button->isEnabled(), size > 256);
    }
}

} // namespace
} // namespace tarvello::testing
