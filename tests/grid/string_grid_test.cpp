#include "editor/string_grid.h"
#include "tests/temp_folder.h"

#include <QAccessible>
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace tarvello {
namespace {

using Cell = std::pair<int, int>; // (col, row)

// A 4 x 3 grid of 10 x 8 cells without lines, with a veto that refuses the
// cells in `blocked`, the way the editor refuses blank cells past the data.
class StringGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.set_default_col_width(10);
        grid.set_default_row_height(8);
        grid.set_grid_line_width(0);
        grid.resize(50, 30); // wider than the cells: the strip on the right is no cell
        for (int r = 0; r < grid.row_count(); ++r)
            for (int c = 0; c < grid.col_count(); ++c)
                grid.set_cell(c, r, QString("%1%2").arg(c).arg(r));
        grid.on_select_cell = [this](int col, int row) {
            asked.push_back({col, row});
            return blocked.count({col, row}) == 0;
        };
        QObject::connect(&grid, &StringGrid::clicked, [this] { ++clicks; });
        QObject::connect(&grid, &StringGrid::double_clicked, [this] { ++double_clicks; });
    }

    QPoint centre(int col, int row) const { return grid.cell_rect(col, row).center(); }
    Cell current() const { return {grid.col(), grid.row()}; }

    StringGrid grid{4, 3};
    std::set<Cell> blocked;
    std::vector<Cell> asked;
    int clicks = 0;
    int double_clicks = 0;
};

TEST_F(StringGridTest, MouseClickGoesThroughTheVeto) {
    struct Case {
        const char* name;
        Cell start;
        QPoint pos; // (-1, -1) stands for the strip right of the last column
        Qt::MouseButton button;
        std::set<Cell> blocked;
        Cell expected;
        int clicks;
        bool veto_asked;
    };
    const QPoint past_cells(45, 4);
    const Case cases[] = {
        {"allowed cell", {0, 0}, {2, 1}, Qt::LeftButton, {}, {2, 1}, 1, true},
        {"refused cell", {0, 0}, {2, 1}, Qt::LeftButton, {{2, 1}}, {0, 0}, 0, true},
        {"current cell again", {1, 1}, {1, 1}, Qt::LeftButton, {}, {1, 1}, 1, true},
        {"past the last column", {1, 1}, {-1, -1}, Qt::LeftButton, {}, {1, 1}, 0, false},
        {"right button", {1, 1}, {3, 2}, Qt::RightButton, {}, {1, 1}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.set_selection(c.start.first, c.start.second);
        blocked = c.blocked;
        asked.clear();
        clicks = 0;
        const QPoint at = c.pos.x() < 0 ? past_cells : centre(c.pos.x(), c.pos.y());
        QTest::mouseClick(&grid, c.button, {}, at);
        EXPECT_EQ(current(), c.expected);
        EXPECT_EQ(clicks, c.clicks);
        if (c.veto_asked)
            EXPECT_EQ(asked, (std::vector<Cell>{{c.pos.x(), c.pos.y()}}));
        else
            EXPECT_TRUE(asked.empty());
    }
}

TEST_F(StringGridTest, KeysMoveOneStepThroughTheVeto) {
    struct Case {
        const char* name;
        Cell start;
        int key;
        std::set<Cell> blocked;
        Cell expected;
        int clicks;
    };
    const Case cases[] = {
        {"right", {1, 1}, Qt::Key_Right, {}, {2, 1}, 1},
        {"left", {1, 1}, Qt::Key_Left, {}, {0, 1}, 1},
        {"up", {1, 1}, Qt::Key_Up, {}, {1, 0}, 1},
        {"down", {1, 1}, Qt::Key_Down, {}, {1, 2}, 1},
        {"left at the first column", {0, 1}, Qt::Key_Left, {}, {0, 1}, 0},
        {"right at the last column", {3, 1}, Qt::Key_Right, {}, {3, 1}, 0},
        {"up at the first row", {2, 0}, Qt::Key_Up, {}, {2, 0}, 0},
        {"down at the last row", {2, 2}, Qt::Key_Down, {}, {2, 2}, 0},
        {"home", {2, 1}, Qt::Key_Home, {}, {0, 1}, 1},
        {"end", {1, 1}, Qt::Key_End, {}, {3, 1}, 1},
        {"page up", {2, 2}, Qt::Key_PageUp, {}, {2, 0}, 1},
        {"page down", {2, 0}, Qt::Key_PageDown, {}, {2, 2}, 1},
        {"home in the first column", {0, 2}, Qt::Key_Home, {}, {0, 2}, 0},
        {"right onto a refused cell", {1, 1}, Qt::Key_Right, {{2, 1}}, {1, 1}, 0},
        {"end onto a refused cell", {0, 1}, Qt::Key_End, {{3, 1}}, {0, 1}, 0},
        {"page down onto a refused cell", {1, 0}, Qt::Key_PageDown, {{1, 2}}, {1, 0}, 0},
        {"enter is no move", {1, 1}, Qt::Key_Return, {}, {1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.set_selection(c.start.first, c.start.second);
        blocked = c.blocked;
        clicks = 0;
        QTest::keyClick(&grid, static_cast<Qt::Key>(c.key));
        EXPECT_EQ(current(), c.expected);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST_F(StringGridTest, SetSelectionSkipsTheVetoAndRaisesNoClick) {
    blocked = {{3, 2}};
    grid.set_selection(3, 2);
    EXPECT_EQ(current(), Cell(3, 2));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(clicks, 0);

    // A cell that does not exist leaves the selection alone.
    grid.set_selection(4, 0);
    grid.set_selection(0, -1);
    EXPECT_EQ(current(), Cell(3, 2));
}

TEST_F(StringGridTest, DoubleClickActsOnTheCellThePressLeftCurrent) {
    std::vector<Cell> at_double_click;
    QObject::connect(&grid, &StringGrid::double_clicked,
                     [&] { at_double_click.push_back(current()); });

    // A double-click is a press, a release and then the double-click event
    // in place of the second press.
    grid.set_selection(1, 1);
    blocked = {{3, 2}};
    QTest::mouseClick(&grid, Qt::LeftButton, {}, centre(3, 2));
    QTest::mouseDClick(&grid, Qt::LeftButton, {}, centre(3, 2));
    EXPECT_EQ(current(), Cell(1, 1));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(double_clicks, 1);

    QTest::mouseClick(&grid, Qt::LeftButton, {}, centre(2, 0));
    QTest::mouseDClick(&grid, Qt::LeftButton, {}, centre(2, 0));
    EXPECT_EQ(current(), Cell(2, 0));
    EXPECT_EQ(double_clicks, 2);
    EXPECT_EQ(at_double_click, (std::vector<Cell>{{1, 1}, {2, 0}}));
}

TEST_F(StringGridTest, KeyDownComesFirstAndItsChangesCount) {
    std::vector<std::pair<int, int>> seen; // (key, clicks so far) at each key_down
    QObject::connect(&grid, &StringGrid::key_down, [&](int key, Qt::KeyboardModifiers) {
        seen.push_back({key, clicks});
        // Turning the page: the handler redraws and puts the selection on
        // (0, 0) before the grid moves its cell.
        if (key == Qt::Key_PageDown || key == Qt::Key_Down)
            grid.set_selection(0, 0);
        // A short last page: the bottom row now holds no data.
        if (key == Qt::Key_PageDown)
            blocked = {{0, 2}};
    });

    grid.set_selection(3, 1);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(current(), Cell(0, 1));
    EXPECT_EQ(clicks, 1);

    grid.set_selection(2, 1);
    QTest::keyClick(&grid, Qt::Key_PageDown);
    EXPECT_EQ(current(), Cell(0, 0));

    QTest::keyClick(&grid, Qt::Key_Return, Qt::ShiftModifier);
    // Keys the grid does not use, Shift itself among them, are passed on too.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(int(Qt::Key_Down), 0));
    EXPECT_EQ(seen[1], std::make_pair(int(Qt::Key_PageDown), 1));
    EXPECT_NE(std::find_if(seen.begin() + 2, seen.end(),
                           [](const auto& s) { return s.first == Qt::Key_Return; }),
              seen.end());
}

TEST_F(StringGridTest, DisabledGridTakesNoInput) {
    grid.set_selection(1, 1);
    grid.setEnabled(false);
    QTest::mouseClick(&grid, Qt::LeftButton, {}, centre(3, 2));
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(current(), Cell(1, 1));
    EXPECT_EQ(clicks, 0);
}

TEST(StringGridGeometry, CellsStepByWidthPlusLine) {
    struct Case {
        const char* name;
        int col_width, row_height, line_width;
        bool vertical_only;
        Cell cell;
        QRect rect;
    };
    const Case cases[] = {
        // The hex grid: the cell editor is laid at 21 x c, 16 x r.
        {"hex grid", 21, 16, 0, false, {15, 15}, {315, 240, 21, 16}},
        {"ascii grid", 10, 16, 0, false, {7, 3}, {70, 48, 10, 16}},
        // The address column: rows must stay level with the data grids.
        {"address column", 54, 16, 1, true, {1, 16}, {55, 256, 54, 16}},
        {"full grid lines", 54, 16, 1, false, {1, 2}, {55, 34, 54, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringGrid grid(16, 18);
        grid.set_default_col_width(c.col_width);
        grid.set_default_row_height(c.row_height);
        grid.set_grid_line_width(c.line_width);
        grid.set_vertical_lines_only(c.vertical_only);
        EXPECT_EQ(grid.cell_rect(c.cell.first, c.cell.second), c.rect);
        EXPECT_EQ(grid.cell_at(c.rect.topLeft()), QPoint(c.cell.first, c.cell.second));
        EXPECT_EQ(grid.cell_at(c.rect.bottomRight()), QPoint(c.cell.first, c.cell.second));
        // The pixel right of a cell is its grid line, which belongs to the
        // cell, or with no lines the next cell (none after the last column).
        const QPoint after = c.rect.topLeft() + QPoint(c.col_width, 0);
        QPoint expected(c.cell.first, c.cell.second);
        if (c.line_width == 0)
            expected =
                c.cell.first + 1 < 16 ? QPoint(c.cell.first + 1, c.cell.second) : QPoint(-1, -1);
        EXPECT_EQ(grid.cell_at(after), expected);
    }
    StringGrid grid(2, 2);
    grid.set_default_col_width(10);
    grid.set_default_row_height(10);
    grid.set_grid_line_width(0);
    EXPECT_EQ(grid.cell_at({20, 5}), QPoint(-1, -1));
    EXPECT_EQ(grid.cell_at({5, 20}), QPoint(-1, -1));
    EXPECT_EQ(grid.cell_at({-1, 5}), QPoint(-1, -1));
}

TEST(StringGridCells, TextOutsideTheGridIsIgnored) {
    StringGrid grid(2, 2);
    grid.set_cell(1, 1, "FF");
    grid.set_cell(2, 0, "no");
    grid.set_cell(0, -1, "no");
    EXPECT_EQ(grid.cell(1, 1), "FF");
    EXPECT_EQ(grid.cell(2, 0), QString());
    EXPECT_EQ(grid.cell(0, 0), QString());
}

TEST(StringGridGlyphs, ControlCodesGetAVisiblePlaceholder) {
    const QChar dot(StringGrid::control_placeholder);
    struct Case {
        char16_t code;
        bool placeholder;
    };
    const Case cases[] = {
        {0x00, true},  {0x0A, true},  {0x1F, true},  {0x20, false}, {0x41, false},
        {0x7E, false}, {0x7F, true},  {0x80, true},  {0x9F, true},  {0xA0, false},
        {0xAD, true},  {0xB7, false}, {0xE9, false}, {0xFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        const QString text(QChar(c.code));
        EXPECT_EQ(StringGrid::latin1_glyph(text), c.placeholder ? QString(dot) : text);
    }
    // The placeholder must not be mistaken for a byte of its own.
    EXPECT_GT(StringGrid::control_placeholder, 0xFF);
    EXPECT_EQ(StringGrid::latin1_glyph(QString()), QString());

    StringGrid grid(1, 1);
    grid.glyph_mapper = &StringGrid::latin1_glyph;
    grid.set_cell(0, 0, QString(QChar(0)));
    EXPECT_EQ(grid.cell(0, 0), QString(QChar(0))); // the cell keeps the byte
    EXPECT_EQ(grid.display_text(0, 0), QString(dot));
}

TEST_F(StringGridTest, PaintsTheCurrentCellHighlighted) {
    auto pixel = [this](int col, int row) {
        QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
        grid.render(&image);
        // The bottom-right corner of a cell: clear of its text.
        return image.pixelColor(grid.cell_rect(col, row).bottomRight());
    };
    const QColor highlight = grid.palette().color(QPalette::Active, QPalette::Highlight);
    const QColor base = grid.palette().color(QPalette::Active, QPalette::Base);
    grid.set_selection(2, 1);
    EXPECT_EQ(pixel(2, 1), highlight);
    EXPECT_EQ(pixel(1, 1), base);
    grid.set_selection(1, 1);
    EXPECT_EQ(pixel(2, 1), base);
    EXPECT_EQ(pixel(1, 1), highlight);

    // Disabled, the grid shows no current cell but keeps its colours.
    grid.setEnabled(false);
    EXPECT_EQ(pixel(1, 1), base);
    EXPECT_EQ(pixel(2, 1), base);
}

TEST_F(StringGridTest, TheKeyboardsGridFillsItsCellTheOtherOnlyOutlinesIt) {
    // An empty cell: its middle shows the fill and nothing else.
    grid.set_cell(2, 1, QString());
    grid.set_selection(2, 1);
    auto middle = [this] {
        QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
        grid.render(&image);
        return image.pixelColor(grid.cell_rect(2, 1).center());
    };
    auto edge = [this] {
        QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
        grid.render(&image);
        return image.pixelColor(grid.cell_rect(2, 1).topLeft() + QPoint(0, 3));
    };
    const QColor highlight = grid.palette().color(QPalette::Active, QPalette::Highlight);
    const QColor base = grid.palette().color(QPalette::Active, QPalette::Base);
    grid.show();
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
    ASSERT_TRUE(grid.hasFocus());
    EXPECT_EQ(middle(), highlight);
    grid.clearFocus();
    ASSERT_FALSE(grid.hasFocus());
    EXPECT_EQ(middle(), base);
    EXPECT_EQ(edge(), highlight);
}

TEST(StringGridPaint, EveryCellTextIsPainted) {
    // Cells painted through the font's glyphs and cells that fall back to
    // ordinary text (too wide for the cell, or not in the font) all show.
    StringGrid grid(4, 1);
    grid.set_default_col_width(21);
    grid.set_default_row_height(16);
    grid.set_grid_line_width(0);
    grid.resize(84, 16);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(13);
    font.setBold(true);
    grid.setFont(font);
    grid.set_cell(0, 0, "0A");
    grid.set_cell(1, 0, "WIDE TEXT");
    grid.set_cell(2, 0, QString(QChar(0x4E2D))); // a CJK character
    grid.set_cell(3, 0, "FF");
    grid.set_selection(3, 0);
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
    grid.render(&image);
    for (int col = 0; col < 4; ++col) {
        SCOPED_TRACE(col);
        const QRect rect = grid.cell_rect(col, 0);
        const QColor background = image.pixelColor(rect.bottomRight());
        int inked = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                inked += image.pixelColor(x, y) != background;
        EXPECT_GT(inked, 10);
    }
}

TEST(StringGridPaint, AFontChangeRepaintsWithTheNewFont) {
    // The glyphs are looked up once per font; a new font must not be
    // painted with the old font's glyphs.
    StringGrid grid(1, 1);
    grid.set_default_col_width(40);
    grid.set_default_row_height(30);
    grid.set_grid_line_width(0);
    grid.resize(40, 30);
    grid.set_cell(0, 0, "8");
    grid.set_selection(0, 0);
    grid.setEnabled(false); // no highlight: the cell is painted as glyphs
    auto inked = [&grid] {
        QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
        grid.render(&image);
        const QColor background = image.pixelColor(image.rect().bottomRight());
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) != background;
        return count;
    };
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(8);
    grid.setFont(font);
    const int small = inked();
    font.setPixelSize(24);
    grid.setFont(font);
    const int large = inked();
    EXPECT_GT(small, 0);
    EXPECT_GT(large, 2 * small);
}

// Records the area of every paint event the grid gets.
class PaintSpy : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
    std::vector<QRect> rects;
};

TEST_F(StringGridTest, SetCellRepaintsOnlyThatCell) {
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QCoreApplication::processEvents();
    PaintSpy spy;
    grid.installEventFilter(&spy);
    grid.set_cell(2, 1, "AB");
    QTRY_VERIFY(!spy.rects.empty());
    for (const QRect& r : spy.rects)
        EXPECT_TRUE(grid.cell_rect(2, 1).contains(r)) << r.x() << "," << r.y();

    // The same text again draws nothing.
    spy.rects.clear();
    grid.set_cell(2, 1, "AB");
    QCoreApplication::processEvents();
    EXPECT_TRUE(spy.rects.empty());
    grid.hide();
}

TEST_F(StringGridTest, AccessibleTableReportsCellsAndCurrentCell) {
    grid.glyph_mapper = &StringGrid::latin1_glyph;
    grid.set_cell(1, 2, QString(QChar(0x07)));
    grid.set_selection(3, 1);

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Table);
    QAccessibleTableInterface* table = iface->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 4);
    EXPECT_EQ(iface->childCount(), 12);

    QAccessibleInterface* cell = table->cellAt(0, 2); // row 0, column 2
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), "20");
    ASSERT_NE(cell->tableCellInterface(), nullptr);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 0);
    EXPECT_EQ(cell->tableCellInterface()->columnIndex(), 2);
    EXPECT_EQ(iface->indexOfChild(cell), 2);
    EXPECT_EQ(iface->child(2), cell);
    EXPECT_EQ(cell->parent(), iface);
    EXPECT_EQ(table->cellAt(2, 1)->text(QAccessible::Name),
              QString(QChar(StringGrid::control_placeholder)));
    EXPECT_EQ(table->cellAt(3, 0), nullptr);

    // Text written later is read live.
    grid.set_cell(2, 0, "7F");
    EXPECT_EQ(cell->text(QAccessible::Name), "7F");

    auto selected = table->selectedCells();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0], table->cellAt(1, 3));
    EXPECT_TRUE(selected[0]->state().selected);
    EXPECT_FALSE(cell->state().selected);

    grid.set_selection(2, 0);
    selected = table->selectedCells();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0], cell);
    EXPECT_TRUE(cell->state().selected);
}

TEST_F(StringGridTest, AccessibleFocusFollowsTheCurrentCell) {
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.activateWindow();
    grid.setFocus();
    QTRY_VERIFY(grid.hasFocus());
    grid.set_selection(1, 1);
    QTest::keyClick(&grid, Qt::Key_Right);

    // The offscreen platform has no accessibility bridge, so the focus
    // events themselves cannot be watched here; what a screen reader asks
    // for after such an event can.
    const int index = 1 * grid.col_count() + 2;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(iface->focusChild(), nullptr);
    EXPECT_EQ(iface->indexOfChild(iface->focusChild()), index);
    EXPECT_TRUE(iface->focusChild()->state().focused);
    grid.hide();
}

} // namespace
} // namespace tarvello

int main(int argc, char** argv) {
    // Qt's runtime folder, caches and settings go to a home of this run's own.
    const tarvello::testing::PrivateHome home;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
