// What assistive technology sees: names for the picture-only buttons and
// the grids as tables with readable cells.

#include "tests/shell_ui/shell_rig.h"

#include "editor/image_view.h"
#include "editor/string_grid.h"
#include "shell/main_window.h"
#include "shell/message_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tarvello::testing {
namespace {

// The accessible name and the tip are checked apart because they differ: the name says what the
// button is, the tip adds the key. Type Selection has no key, so its tip is the bare word.
TEST(Accessibility, PictureButtonsAreNamedAndTheirTipsNameTheirKeys) {
    auto app = started_past_splash();
    MainWindow& f = *app->main_window;
    struct Button {
        QPushButton* button;
        const char* name; // for assistive technology
        const char* tip;  // with the key that does the same
    };
    const Button buttons[] = {
        {f.exit_button, "Exit", "Exit (Ctrl+Q)"},
        {f.load_button, "Load Data", "Load (Ctrl+O)"},
        {f.save_button, "Save Data", "Save (Ctrl+S)"},
        {f.empty_test_button, "Empty Test", "Empty test (F8)"},
        {f.read_button, "Read Eprom", "Read (F5)"},
        {f.write_button, "Write Eprom", "Write (F6)"},
        {f.compare_button, "Compare Eprom", "Compare (F7)"},
        {f.type_button, "Type Selection", "Type"},
        {f.first_page_button, "First page", "First page (Ctrl+Home)"},
        {f.previous_page_button, "Previous page", "Previous page (PgUp)"},
        {f.next_page_button, "Next page", "Next page (PgDown)"},
        {f.last_page_button, "Last page", "Last page (Ctrl+End)"},
        {f.find_button, "Go to address", "Go to address (Ctrl+G)"},
    };
    for (const Button& b : buttons) {
        // Without a caption there is no button text for a screen reader to fall back on, so the
        // name has to be set explicitly.
        EXPECT_TRUE(b.button->text().isEmpty());
        EXPECT_FALSE(b.button->icon().isNull()) << b.tip;
        EXPECT_EQ(b.button->toolTip(), QString::fromLatin1(b.tip));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b.button);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromLatin1(b.name));
    }
    // The Exit button has its own picture for the disabled state.
    const QIcon exit = f.exit_button->icon();
    EXPECT_NE(exit.pixmap(28, QIcon::Normal).toImage(), exit.pixmap(28, QIcon::Disabled).toImage());
}

TEST(Accessibility, GridsAreTablesWithCellTexts) {
    auto app = started_past_splash();
    MainWindow& f = *app->main_window;
    // Offset 17 gets 0x41, the letter A, so that the same byte has a known text in both the hex
    // and the ASCII grid. 300 bytes are more than the 16 * 16 = 256 cells of a page.
    fill_and_draw(*app, 300, 0,
                  [](std::int32_t a) { return a == 17 ? std::uint8_t{0x41} : pattern_byte(a); });
    // The address grid has two rows more than the others. Its row for a line of bytes is one
    // further down: hex row 1 starts at offset 16, and its address stands in row 2.
    const std::tuple<StringGrid*, int, int> grids[] = {
        {f.hex_grid, 16, 16}, {f.ascii_grid, 16, 16}, {f.address_grid, 18, 2}};
    for (const auto& [grid, rows, cols] : grids) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(grid);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Table);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
        QAccessibleTableInterface* table = a->tableInterface();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rowCount(), rows);
        EXPECT_EQ(table->columnCount(), cols);
    }
    const auto cell_text = [](StringGrid* grid, int row, int col) {
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(grid)->tableInterface();
        // A position outside the table gives no cell; the marker text lets a test compare that
        // case like any other instead of following a null pointer.
        QAccessibleInterface* cell = table->cellAt(row, col);
        return cell == nullptr ? QStringLiteral("<none>") : cell->text(QAccessible::Name);
    };
    // Row 1, column 1 holds offset 17.
    EXPECT_EQ(cell_text(f.hex_grid, 1, 1), QStringLiteral("41"));
    EXPECT_EQ(cell_text(f.ascii_grid, 1, 1), QStringLiteral("A"));
    // Column 0 is the address in decimal with five digits, column 1 the same address in hex with a
    // dollar sign: 16 is 00016 and $0010.
    EXPECT_EQ(cell_text(f.address_grid, 2, 0), QStringLiteral("00016"));
    EXPECT_EQ(cell_text(f.address_grid, 2, 1), QStringLiteral("$0010"));
    // Rows count from 0 to 15, so row 16 is the first one past the end.
    EXPECT_EQ(cell_text(f.hex_grid, 16, 0), QStringLiteral("<none>"));
    // The current cell is the one selected.
    f.hex_grid->set_selection(1, 1);
    const QList<QAccessibleInterface*> selected =
        QAccessible::queryAccessibleInterface(f.hex_grid)->tableInterface()->selectedCells();
    // Exactly one cell may be reported; the size is checked first because first() needs a list
    // that is not empty.
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->text(QAccessible::Name), QStringLiteral("41"));
}

TEST(Accessibility, AGrownWindowsGridsHaveTheRowsShownAndFollowTheImage) {
    auto app = started_past_splash();
    MainWindow& f = *app->main_window;
    // 26 rows of 16 take 416 bytes, so 8192 bytes fill every row of the grown window.
    fill_and_draw(*app, 8192, 0, pattern_byte);
    // resize() sets the height of the whole window, while the grids live in the central widget.
    // The difference is added back, so the central widget gets 382 + 160 = 542 pixels, at 16
    // pixels for each added row.
    const int frame = f.height() - f.centralWidget()->height();
    f.resize(f.width(), 382 + 10 * 16 + frame); // ten rows more
    // The layout follows the new size through events, which must be handled before the rows are
    // counted.
    QApplication::processEvents();
    ASSERT_EQ(f.view->rows_shown(), 26);
    const auto table = [](StringGrid* grid) {
        return QAccessible::queryAccessibleInterface(grid)->tableInterface();
    };
    EXPECT_EQ(table(f.hex_grid)->rowCount(), 26);
    EXPECT_EQ(table(f.ascii_grid)->rowCount(), 26);
    EXPECT_EQ(table(f.address_grid)->rowCount(), 28);
    // The children are the cells alone, 26 * 16 = 416 of them; header cells would make the count
    // larger.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.hex_grid)->childCount(), 26 * 16);
    // A cell of a new row reads the image; a change shows at once.
    QAccessibleInterface* cell = table(f.hex_grid)->cellAt(25, 3);
    ASSERT_NE(cell, nullptr);
    // Row 25, column 3 is offset 25 * 16 + 3 = 403. The address grid shows the start of that line,
    // 400 or $0190, one row further down in row 26.
    EXPECT_EQ(cell->text(QAccessible::Name), QString::asprintf("%02X", pattern_byte(403)));
    EXPECT_EQ(table(f.address_grid)->cellAt(26, 1)->text(QAccessible::Name),
              QStringLiteral("$0190"));
    f.set_byte(403, 0x5A);
    // The cell is the one fetched before the change and is not asked for again, so its text has to
    // be looked up at each query, not kept from when it was made.
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("5A"));
    // The current cell is the cursor's, in the grid with the keyboard.
    f.view->set_cursor(403);
    const QList<QAccessibleInterface*> selected = table(f.hex_grid)->selectedCells();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->tableCellInterface()->rowIndex(), 25);
    EXPECT_EQ(selected.first()->tableCellInterface()->columnIndex(), 3);
}

// The caption is the name of the window itself, and the message is the name of its label, so each
// is checked on its own widget. show_message returns while the dialog is up, which lets the test
// look at it.
TEST(Accessibility, MessageDialogReadsItsCaptionAndText) {
    auto app = started_past_splash();
    app->show_message(QStringLiteral("COMPARE"), QStringLiteral("Compare error"), FocusField::none);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(app->message_dialog.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("COMPARE"));
    QAccessibleInterface* label =
        QAccessible::queryAccessibleInterface(app->message_dialog->text_label);
    EXPECT_EQ(label->text(QAccessible::Name), QStringLiteral("Compare error"));
    QAccessibleInterface* ok =
        QAccessible::queryAccessibleInterface(app->message_dialog->ok_button);
    EXPECT_EQ(ok->text(QAccessible::Name), QStringLiteral("OK"));
}

} // namespace
} // namespace tarvello::testing
