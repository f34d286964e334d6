// Editing bytes through the overlay editors of the hex and the character
// grid, opened by double-click or Enter and committed on loss of focus.

#include "tests/files_ui/files_rig.h"

#include "editor/find_dialog.h"
#include "editor/string_grid.h"
#include "shell/quit_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvello::testing {
namespace {

// An image whose first byte is 0x0A and whose byte 1 is 'A'.
std::vector<std::uint8_t> fixture_image(std::size_t size = 8192) {
    auto bytes = pattern(size, 21);
    bytes[0] = 0x0A;
    bytes[1] = 0x41;
    return bytes;
}

void expect_selection(FilesRig& rig, int col, int row) {
    EXPECT_EQ(rig.main_window().hex_grid->col(), col);
    EXPECT_EQ(rig.main_window().hex_grid->row(), row);
    EXPECT_EQ(rig.main_window().ascii_grid->col(), col);
    EXPECT_EQ(rig.main_window().ascii_grid->row(), row);
}

TEST(CellEdit, HexEditorCommits) {
    struct Case {
        const char* keys;
        const char* cell_after;
        std::uint8_t byte_after;
        bool changed;
    };
    const Case cases[] = {
        {"", "0A", 0x0A, false},                             // emptied: the byte keeps its value
        {"A", "0A", 0x0A, false},                            // one digit stands for 0A: no change
        {"0A", "0A", 0x0A, false},                           // the same text
        {"B", "0B", 0x0B, true},   {"g1", "01", 0x01, true}, // g becomes G and is dropped
        {"ff", "FF", 0xFF, true},  {"x7z", "07", 0x07, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("keys \"") + c.keys + "\"");
        FilesRig rig;
        rig.load(rig.write_file("chip.dat", fixture_image()));
        rig.edit_hex(0, 0, QString::fromLatin1(c.keys));
        EXPECT_FALSE(rig.main_window().hex_editor->isVisible());
        EXPECT_EQ(rig.main_window().hex_grid->cell(0, 0), c.cell_after);
        EXPECT_EQ(rig.main_window().ascii_grid->cell(0, 0), QString(QChar(c.byte_after)));
        EXPECT_EQ(rig.app->image.data_buffer[0], c.byte_after);
        EXPECT_EQ(rig.app->image.data_saved, !c.changed);
        EXPECT_EQ(rig.main_window().data_status_label->text(),
                  c.changed ? "DATA NOT SAVED" : "DATA LOADED");
        expect_selection(rig, 1, 0);
        EXPECT_TRUE(rig.main_window().hex_grid->hasFocus());
    }
}

TEST(CellEdit, HexFieldKeepsOnlyHexDigitsAsTyped) {
    FilesRig rig;
    rig.load(rig.write_file("chip.dat", fixture_image()));
    FilesRig::double_click_cell(rig.main_window().hex_grid, 0, 0);
    QLineEdit* field = rig.main_window().hex_editor;
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), "0A");
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, 'g');
    EXPECT_EQ(field->text(), "");
    QTest::keyClick(field, '1');
    EXPECT_EQ(field->text(), "1");
    QTest::keyClick(field, 'c');
    EXPECT_EQ(field->text(), "1C");
    // At most two characters.
    QTest::keyClick(field, '5');
    EXPECT_EQ(field->text(), "1C");
    // A click into the other grid takes the focus: that commits too.
    FilesRig::click_cell(rig.main_window().ascii_grid, 5, 5);
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(rig.app->image.data_buffer[0], 0x1C);
    EXPECT_EQ(rig.main_window().hex_grid->cell(0, 0), "1C");
}

TEST(CellEdit, AsciiEditorCommits) {
    struct Case {
        QString keys;
        std::uint8_t byte_after;
        bool changed;
    };
    const Case cases[] = {
        {"a", 0x61, true},
        {"", 0x41, false},
        {"A", 0x41, false},
        {QStringLiteral("é"), 0xE9, true}, // Latin-1 keeps its 8-bit code
        {QStringLiteral("ÿ"), 0xFF, true},
        // Outside Latin-1 there is no byte for it: refused, byte unchanged.
        {QStringLiteral("€"), 0x41, false},
        {QStringLiteral("Ω"), 0x41, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        FilesRig rig;
        rig.load(rig.write_file("chip.dat", fixture_image()));
        rig.edit_ascii(1, 0, c.keys);
        EXPECT_FALSE(rig.main_window().ascii_editor->isVisible());
        EXPECT_EQ(rig.app->image.data_buffer[1], c.byte_after);
        EXPECT_EQ(rig.main_window().hex_grid->cell(1, 0),
                  QString::asprintf("%02X", static_cast<unsigned>(c.byte_after)));
        EXPECT_EQ(rig.main_window().ascii_grid->cell(1, 0), QString(QChar(c.byte_after)));
        EXPECT_EQ(rig.app->image.data_saved, !c.changed);
        expect_selection(rig, 2, 0);
    }
}

// Opening the character editor on a byte without a printable character
// and leaving it untouched must not change the byte.
TEST(CellEdit, UntouchedCharacterEditorKeepsControlBytes) {
    const std::uint8_t values[] = {0x00, 0x09, 0x0A, 0x0D, 0x1B, 0x7F, 0xA0, 0xAD};
    FilesRig rig;
    std::vector<std::uint8_t> bytes(256, 0x20);
    std::copy(std::begin(values), std::end(values), bytes.begin());
    rig.load(rig.write_file("chip.dat", bytes));
    for (int c = 0; c < static_cast<int>(std::size(values)); ++c) {
        SCOPED_TRACE(c);
        FilesRig::double_click_cell(rig.main_window().ascii_grid, c, 0);
        ASSERT_TRUE(rig.main_window().ascii_editor->isVisible());
        QTest::keyClick(rig.main_window().ascii_editor, Qt::Key_Return);
        FilesRig::settle();
        ASSERT_FALSE(rig.main_window().ascii_editor->isVisible());
        EXPECT_EQ(rig.app->image.data_buffer[c], values[c]);
        EXPECT_EQ(rig.main_window().ascii_grid->cell(c, 0), QString(QChar(values[c])));
        EXPECT_EQ(rig.main_window().hex_grid->cell(c, 0),
                  QString::asprintf("%02X", static_cast<unsigned>(values[c])));
    }
    EXPECT_TRUE(rig.app->image.data_saved);
}

TEST(CellEdit, EnterOpensTheEditorOnTheSelectedCell) {
    FilesRig rig;
    rig.load(rig.write_file("chip.dat", fixture_image()));
    FilesRig::click_cell(rig.main_window().ascii_grid, 1, 0);
    QTest::keyClick(rig.main_window().ascii_grid, Qt::Key_Return);
    FilesRig::settle();
    ASSERT_TRUE(rig.main_window().ascii_editor->isVisible());
    EXPECT_TRUE(rig.main_window().ascii_editor->hasFocus());
    EXPECT_EQ(rig.main_window().ascii_editor->text(), "A");
    EXPECT_EQ(rig.main_window().ascii_editor->pos(), QPoint(460 + 10 * 1, 82));
    QTest::keyClick(rig.main_window().ascii_editor, Qt::Key_Return);
    FilesRig::settle();
    EXPECT_FALSE(rig.main_window().ascii_editor->isVisible());

    FilesRig::click_cell(rig.main_window().hex_grid, 3, 2);
    QTest::keyClick(rig.main_window().hex_grid, Qt::Key_Enter);
    FilesRig::settle();
    ASSERT_TRUE(rig.main_window().hex_editor->isVisible());
    EXPECT_EQ(rig.main_window().hex_editor->pos(), QPoint(110 + 21 * 3, 82 + 16 * 2));
}

TEST(CellEdit, StepToTheNextCell) {
    struct Case {
        const char* name;
        std::size_t size;
        int page;
        int col, row;
        int next_col, next_row;
        // The view after the commit: the cursor goes on to the next byte
        // as a typing run does, turning the view by a row past the last
        // row shown; on the image's last byte it stays.
        int first_row_after;
    };
    const Case cases[] = {
        {"end of a row", 8192, 0, 15, 3, 0, 4, 0},
        {"last cell shown", 8192, 2, 15, 15, 0, 15, 33},
        {"inside a row", 8192, 0, 4, 7, 5, 7, 0},
        // 300 bytes: the view shows rows 3 to 18, the last byte at (11, 15).
        {"last byte of the image", 300, 1, 11, 15, 11, 15, 3},
    };
    for (const Case& c : cases) {
        for (const bool hex : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (hex ? ", hex grid" : ", character grid"));
            FilesRig rig;
            const auto bytes = fixture_image(c.size);
            rig.load(rig.write_file("chip.dat", bytes));
            for (int p = 0; p < c.page; ++p) {
                rig.main_window().next_page_button->click();
            }
            const std::size_t offset = 16 * rig.main_window().first_row() + 16 * c.row + c.col;
            if (hex) {
                rig.edit_hex(c.col, c.row, "5C");
            } else {
                rig.edit_ascii(c.col, c.row, "\\");
            }
            EXPECT_EQ(rig.app->image.data_buffer[offset], 0x5C);
            EXPECT_EQ(rig.main_window().first_row(), c.first_row_after);
            expect_selection(rig, c.next_col, c.next_row);
        }
    }
}

TEST(CellEdit, NoEditorOnABlankCell) {
    {
        SCOPED_TRACE("empty image: every cell blank, selection on (0, 0)");
        FilesRig rig;
        rig.load(rig.write_file("empty.dat", {}));
        for (StringGrid* grid : {rig.main_window().hex_grid, rig.main_window().ascii_grid}) {
            FilesRig::double_click_cell(grid, 0, 0);
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Return);
            FilesRig::settle();
        }
        EXPECT_FALSE(rig.main_window().hex_editor->isVisible());
        EXPECT_FALSE(rig.main_window().ascii_editor->isVisible());
        EXPECT_TRUE(rig.app->image.data_saved);
        EXPECT_EQ(rig.main_window().data_status_label->text(), "DATA LOADED");
    }
    {
        SCOPED_TRACE("image's end: a blank cell cannot become current or be edited");
        FilesRig rig;
        rig.load(rig.write_file("short.dat", fixture_image(300)));
        rig.main_window().next_page_button->click();
        FilesRig::click_cell(rig.main_window().hex_grid, 2, 1);
        // Rows 3 to 18 are shown; the data ends at (11, 15).
        for (StringGrid* grid : {rig.main_window().hex_grid, rig.main_window().ascii_grid}) {
            FilesRig::double_click_cell(grid, 12, 15);
            EXPECT_FALSE(rig.main_window().hex_editor->isVisible());
            EXPECT_FALSE(rig.main_window().ascii_editor->isVisible());
            expect_selection(rig, 2, 1);
        }
        // A double-click edits the cell under the pointer, not the one
        // selected before.
        FilesRig::double_click_cell(rig.main_window().ascii_grid, 11, 15);
        ASSERT_TRUE(rig.main_window().ascii_editor->isVisible());
        EXPECT_EQ(rig.main_window().ascii_editor->pos(), QPoint(460 + 10 * 11, 82 + 16 * 15));
        expect_selection(rig, 11, 15);
    }
}

TEST(CellEdit, ArrowKeysKeepBothGridsInStep) {
    FilesRig rig;
    rig.load(rig.write_file("short.dat", fixture_image(300)));
    StringGrid* hex = rig.main_window().hex_grid;
    StringGrid* ascii = rig.main_window().ascii_grid;
    hex->setFocus();
    QTest::keyClick(hex, Qt::Key_Right);
    QTest::keyClick(hex, Qt::Key_Down);
    expect_selection(rig, 1, 1);
    ascii->setFocus();
    QTest::keyClick(ascii, Qt::Key_Left);
    QTest::keyClick(ascii, Qt::Key_Down);
    expect_selection(rig, 0, 2);

    // On page 1 the data ends at (11, 2): keys cannot move onto blank cells.
    // At the image's end (rows 3 to 18 shown, the data ending at (11, 15))
    // keys cannot move onto blank cells.
    rig.main_window().next_page_button->click();
    FilesRig::click_cell(hex, 11, 15);
    expect_selection(rig, 11, 15);
    hex->setFocus();
    QTest::keyClick(hex, Qt::Key_Right);
    QTest::keyClick(hex, Qt::Key_Down);
    expect_selection(rig, 11, 15);
    ascii->setFocus();
    QTest::keyClick(ascii, Qt::Key_Down);
    expect_selection(rig, 11, 15);
    QTest::keyClick(ascii, Qt::Key_Up);
    expect_selection(rig, 11, 14);
}

// The toolbar and page buttons do not take the focus from the grids, so a
// click on one of them must still commit the open editor before its command
// runs: otherwise a page turn would move the byte to another address, and a
// Load, Save or Exit would act on an image without the typed byte.
TEST(CellEdit, AClickOnAButtonCommitsTheOpenEditorFirst) {
    enum class Button { next_page, find, save, load, exit };
    struct Case {
        const char* name;
        Button button;
        bool hex;
    };
    const Case cases[] = {
        {"next page, hex", Button::next_page, true},
        {"next page, character", Button::next_page, false},
        {"find", Button::find, true},
        {"save", Button::save, true},
        {"load", Button::load, false},
        {"exit", Button::exit, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilesRig rig;
        const auto bytes = fixture_image();
        rig.load(rig.write_file("chip.dat", bytes));
        if (c.hex) {
            FilesRig::double_click_cell(rig.main_window().hex_grid, 0, 0);
            ASSERT_TRUE(rig.main_window().hex_editor->isVisible());
            type_text(rig.main_window().hex_editor, "FF");
        } else {
            FilesRig::double_click_cell(rig.main_window().ascii_grid, 0, 0);
            ASSERT_TRUE(rig.main_window().ascii_editor->isVisible());
            rig.main_window().ascii_editor->selectAll();
            type_text(rig.main_window().ascii_editor, QStringLiteral("\xff"));
        }
        QPushButton* button = nullptr;
        switch (c.button) {
        case Button::next_page:
            button = rig.main_window().next_page_button;
            break;
        case Button::find:
            button = rig.main_window().find_button;
            break;
        case Button::save:
            rig.answer(rig.path("saved.dat"));
            button = rig.main_window().save_button;
            break;
        case Button::load:
            rig.answer(rig.path("chip.dat"));
            button = rig.main_window().load_button;
            break;
        case Button::exit:
            button = rig.main_window().exit_button;
            break;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        FilesRig::settle();
        EXPECT_FALSE(rig.main_window().hex_editor->isVisible());
        EXPECT_FALSE(rig.main_window().ascii_editor->isVisible());
        EXPECT_EQ(rig.app->image.data_buffer[0], 0xFF);
        // No other byte took the typed value.
        const auto now = rig.image();
        ASSERT_EQ(now.size(), bytes.size());
        EXPECT_TRUE(std::equal(now.begin() + 1, now.end(), bytes.begin() + 1));
        switch (c.button) {
        case Button::next_page:
            EXPECT_EQ(rig.app->main_window->first_row() / 16, 1);
            EXPECT_FALSE(rig.app->image.data_saved);
            break;
        case Button::find:
            EXPECT_TRUE(rig.app->find_dialog->isVisible());
            EXPECT_FALSE(rig.app->image.data_saved);
            break;
        case Button::save:
            ASSERT_TRUE(rig.exists(rig.path("saved.dat")));
            EXPECT_EQ(FilesRig::read_file(rig.path("saved.dat"))[0], 0xFF);
            EXPECT_TRUE(rig.app->image.data_saved);
            EXPECT_EQ(rig.main_window().data_status_label->text(), "DATA SAVED");
            break;
        case Button::load:
        case Button::exit:
            // The typed byte is an unsaved edit: the guard asks first.
            ASSERT_TRUE(rig.quit_dialog_up());
            EXPECT_EQ(rig.app->quit_dialog->windowTitle(),
                      c.button == Button::load ? "LOAD DATA" : "EXIT");
            EXPECT_FALSE(rig.program_ended());
            break;
        }
    }
}

} // namespace
} // namespace tarvello::testing
