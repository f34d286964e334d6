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

TEST(PageKeys, TurnThePageThenTheGridMovesItsCell) {
    struct Case {
        const char* name;
        std::size_t size;
        int start_page;
        Qt::Key key;
        int page;
        // Where the grid's own handling of the key leaves the current cell,
        // starting from (0, 0) of the page drawn.
        int col, row;
    };
    const Case cases[] = {
        {"page down", 8192, 0, Qt::Key_PageDown, 1, 0, 15},
        // No page to go to: the page stays, and so does the grid's starting cell
        // (6, 6) before its own move.
        {"page down on the last page", 8192, 31, Qt::Key_PageDown, 31, 6, 15},
        {"page up", 8192, 5, Qt::Key_PageUp, 4, 0, 0},
        {"page up on page 0", 8192, 0, Qt::Key_PageUp, 0, 6, 0},
        {"end", 8192, 3, Qt::Key_End, 31, 15, 0},
        {"end on the last page", 8192, 31, Qt::Key_End, 31, 15, 6},
        {"home", 8192, 7, Qt::Key_Home, 0, 0, 0},
        // 8193 bytes: the last page holds one byte, so the grid cannot move
        // onto the blank cells after it.
        {"end, one byte on the last page", 8193, 0, Qt::Key_End, 32, 0, 0},
        {"page down onto the one-byte page", 8193, 31, Qt::Key_PageDown, 32, 0, 0},
    };
    for (const Case& c : cases) {
        for (const bool hex : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (hex ? ", hex grid" : ", character grid"));
            FilesRig rig;
            rig.load(rig.write_file("chip.dat", pattern(c.size)));
            rig.app->page_number = c.start_page;
            rig.main_window().show_page();
            // Start from a cell other than (0, 0), so a redraw shows.
            FilesRig::click_cell(rig.main_window().hex_grid, 6, 6);
            StringGrid* grid = hex ? rig.main_window().hex_grid : rig.main_window().ascii_grid;
            grid->setFocus();
            QTest::keyClick(grid, c.key);
            EXPECT_EQ(rig.app->page_number, c.page);
            EXPECT_EQ(rig.app->page_base, 256 * c.page);
            EXPECT_EQ(
                rig.main_window().hex_grid->cell(0, 0),
                QString::asprintf("%02X", static_cast<unsigned>(pattern(c.size)[256 * c.page])));
            EXPECT_EQ(grid->col(), c.col);
            EXPECT_EQ(grid->row(), c.row);
            // The other grid follows.
            StringGrid* other = hex ? rig.main_window().ascii_grid : rig.main_window().hex_grid;
            EXPECT_EQ(other->col(), c.col);
            EXPECT_EQ(other->row(), c.row);
            const bool last = 256 * (c.page + 1) >= static_cast<int>(c.size);
            EXPECT_EQ(rig.main_window().next_page_button->isEnabled(), !last);
            EXPECT_EQ(rig.main_window().previous_page_button->isEnabled(), c.page > 0);
        }
    }
}

TEST(PagingButtons, EachButtonTurnsToItsPage) {
    enum class Button { first, previous, next, last };
    struct Case {
        const char* name;
        std::size_t size;
        int start_page;
        Button button;
        int page;
    };
    const Case cases[] = {
        {"first", 8192, 5, Button::first, 0},
        {"previous", 8192, 5, Button::previous, 4},
        {"previous to page 0", 8192, 1, Button::previous, 0},
        {"next", 8192, 5, Button::next, 6},
        {"next to the last page", 8192, 30, Button::next, 31},
        {"last", 8192, 5, Button::last, 31},
        // 8193 bytes: one byte on a page of its own.
        {"last, one byte on the last page", 8193, 0, Button::last, 32},
        {"next onto the one-byte page", 8193, 31, Button::next, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilesRig rig;
        const auto bytes = pattern(c.size);
        rig.load(rig.write_file("chip.dat", bytes));
        rig.app->page_number = c.start_page;
        rig.main_window().show_page();
        MainWindow& f = rig.main_window();
        QPushButton* const buttons[] = {f.first_page_button, f.previous_page_button,
                                        f.next_page_button, f.last_page_button};
        QPushButton* button = buttons[static_cast<int>(c.button)];
        ASSERT_TRUE(button->isEnabled());
        button->click();
        EXPECT_EQ(rig.app->page_number, c.page);
        EXPECT_EQ(f.hex_grid->cell(0, 0),
                  QString::asprintf("%02X", static_cast<unsigned>(bytes[256 * c.page])));
        const bool last = 256 * (c.page + 1) >= static_cast<int>(c.size);
        EXPECT_EQ(f.next_page_button->isEnabled(), !last);
        EXPECT_EQ(f.last_page_button->isEnabled(), !last);
        EXPECT_EQ(f.previous_page_button->isEnabled(), c.page > 0);
        EXPECT_EQ(f.first_page_button->isEnabled(), c.page > 0);
    }
}

class FindTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.load(rig.write_file("chip.dat", pattern(8192)));
        rig.main_window().next_page_button->click();
        rig.main_window().next_page_button->click(); // page 2
        open();
    }
    void open() {
        rig.main_window().find_button->click();
        FilesRig::settle();
        ASSERT_TRUE(dialog().isVisible());
    }
    FindDialog& dialog() { return *rig.app->find_dialog; }
    QLineEdit* field() { return dialog().address_field; }
    void type(const QString& keys) {
        field()->selectAll();
        QTest::keyClick(field(), Qt::Key_Backspace);
        QTest::keyClicks(field(), keys);
    }

    FilesRig rig;
};

TEST_F(FindTest, ShowsThePageOfTheAddressWithItsCellSelected) {
    EXPECT_FALSE(rig.main_window().isEnabled());
    EXPECT_EQ(field()->text(), "0");
    struct Case {
        const char* text;
        int page;
        int col, row; // the found byte's cell
    };
    const Case cases[] = {{"8191", 31, 15, 15}, {"$1F00", 31, 0, 0}, {"0x1FFF", 31, 15, 15},
                          {"$0", 0, 0, 0},      {"00300", 1, 12, 2}, {"0", 0, 0, 0},
                          {"256", 1, 0, 0},     {"255", 0, 15, 15}};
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
        EXPECT_EQ(rig.app->page_number, c.page);
        EXPECT_EQ(rig.main_window().hex_grid->cell(0, 0),
                  QString::asprintf("%02X", static_cast<unsigned>(pattern(8192)[256 * c.page])));
        for (const StringGrid* grid : {rig.main_window().hex_grid, rig.main_window().ascii_grid}) {
            EXPECT_EQ(grid->col(), c.col);
            EXPECT_EQ(grid->row(), c.row);
        }
        // The hex grid has the keyboard, so Enter edits the found byte.
        EXPECT_EQ(rig.main_window().focusWidget(), rig.main_window().hex_grid);
        open();
        EXPECT_EQ(field()->text(), c.text);
        dialog().cancel_button->click();
    }
}

TEST_F(FindTest, InvalidAddressReturnsTheFocusToTheField) {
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
        EXPECT_EQ(rig.app->page_number, 2);
        rig.press_message_ok();
        FilesRig::settle();
        EXPECT_TRUE(dialog().isEnabled());
        EXPECT_TRUE(dialog().isVisible());
        EXPECT_EQ(dialog().focusWidget(), field());
        EXPECT_EQ(QApplication::focusWidget(), field());
        EXPECT_EQ(rig.app->page_number, 2);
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
    EXPECT_EQ(rig.app->page_number, 2);
    EXPECT_TRUE(rig.main_window().isEnabled());

    open();
    // The field is the dialog's focus widget (which window is active is the
    // window manager's business).
    EXPECT_EQ(dialog().focusWidget(), field());
    QTest::keyClick(field(), Qt::Key_Return);
    FilesRig::settle();
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(rig.app->page_number, 3);
}

TEST(Find, OnlyOfferedWithMoreThanOnePage) {
    for (const std::size_t size : {0u, 256u, 257u}) {
        SCOPED_TRACE(size);
        FilesRig rig;
        rig.load(rig.write_file("chip.dat", pattern(size)));
        EXPECT_EQ(rig.main_window().find_button->isEnabled(), size > 256);
    }
}

} // namespace
} // namespace tarvello::testing
