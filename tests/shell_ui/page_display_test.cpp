// Page display through the main window's grids, on an image the test puts
// into the buffer.

#include "tests/shell_ui/shell_rig.h"

#include "editor/string_grid.h"
#include "shell/main_window.h"
#include "widgets/ui_style.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tarvello::testing {
namespace {

QString hex2(std::uint8_t v) {
    return QString::asprintf("%02X", v);
}

struct PageCase {
    const char* name;
    std::int32_t size;
    std::int32_t page;
    bool find;
    bool next_last;
    bool prev_first;
    // The first row shown: the rows asked for (16 to a page), or fewer
    // where the image ends sooner, so that its last rows fill the view.
    std::int32_t first_row;
};

class PageDisplay : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageDisplay, CellsAddressesButtonsAndSelection) {
    const PageCase& c = GetParam();
    auto app = started_past_splash();
    MainWindow& f = *app->main_window;
    // Leftovers from an earlier page and a selection elsewhere.
    fill_and_draw(*app, 65536, 3, pattern_byte);
    f.hex_grid->set_selection(7, 9);
    f.ascii_grid->set_selection(7, 9);

    fill_and_draw(*app, c.size, c.page, pattern_byte);
    EXPECT_EQ(app->main_window->first_row(), c.first_row);
    EXPECT_EQ(f.find_button->isEnabled(), c.find);
    EXPECT_EQ(f.next_page_button->isEnabled(), c.next_last);
    EXPECT_EQ(f.last_page_button->isEnabled(), c.next_last);
    EXPECT_EQ(f.previous_page_button->isEnabled(), c.prev_first);
    EXPECT_EQ(f.first_page_button->isEnabled(), c.prev_first);

    const std::int32_t base = c.first_row * 16;
    for (int r = 0; r < 16; ++r) {
        const std::int32_t row_address = base + 16 * r;
        if (row_address < c.size) {
            EXPECT_EQ(f.address_grid->cell(0, r + 1), QString::asprintf("%05d", row_address));
            EXPECT_EQ(f.address_grid->cell(1, r + 1), QString::asprintf("$%04X", row_address));
        } else {
            EXPECT_EQ(f.address_grid->cell(0, r + 1), QStringLiteral(" ")) << "row " << r;
            EXPECT_EQ(f.address_grid->cell(1, r + 1), QStringLiteral(" ")) << "row " << r;
        }
        for (int col = 0; col < 16; ++col) {
            const std::int32_t a = row_address + col;
            if (a < c.size) {
                const std::uint8_t v = pattern_byte(a);
                ASSERT_EQ(f.hex_grid->cell(col, r), hex2(v)) << "offset " << a;
                ASSERT_EQ(f.ascii_grid->cell(col, r), QString(QChar(char16_t(v))))
                    << "offset " << a;
            } else {
                ASSERT_EQ(f.hex_grid->cell(col, r), QStringLiteral(" ")) << "offset " << a;
                ASSERT_EQ(f.ascii_grid->cell(col, r), QString()) << "offset " << a;
            }
        }
    }
    // The address column's rows 0 and 17 are never written.
    EXPECT_EQ(f.address_grid->cell(0, 0), QString());
    EXPECT_EQ(f.address_grid->cell(1, 17), QString());
    for (StringGrid* g : {f.hex_grid, f.ascii_grid}) {
        EXPECT_EQ(g->col(), 0);
        EXPECT_EQ(g->row(), 0);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageDisplay,
    ::testing::Values(PageCase{"full_2764_first", 8192, 0, true, true, false, 0},
                      PageCase{"full_2764_page_30", 8192, 30, true, true, true, 480},
                      PageCase{"full_2764_last", 8192, 31, true, false, true, 496},
                      PageCase{"one_page", 256, 0, false, false, false, 0},
                      PageCase{"empty_file", 0, 0, false, false, false, 0},
                      PageCase{"one_byte_past_a_page", 257, 1, true, false, true, 1},
                      PageCase{"size_300_from_row_16", 300, 1, true, false, true, 3},
                      PageCase{"full_27512_last", 65536, 255, true, false, true, 4080}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST(PageDisplayForms, SpotValuesOfTheEdgeCases) {
    auto app = started_past_splash();
    MainWindow& f = *app->main_window;
    // 300 bytes are 19 rows: asked from row 16, the view shows rows 3 to
    // 18, the image's last row at the bottom.
    fill_and_draw(*app, 300, 1, pattern_byte);
    const char* rows[][2] = {{"00256", "$0100"}, {"00272", "$0110"}, {"00288", "$0120"}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(f.address_grid->cell(0, r + 14), QString::fromLatin1(rows[r][0]));
        EXPECT_EQ(f.address_grid->cell(1, r + 14), QString::fromLatin1(rows[r][1]));
    }
    // Last data row: 288..299 hold data, 300..303 are blank.
    EXPECT_NE(f.hex_grid->cell(11, 15), QStringLiteral(" "));
    EXPECT_EQ(f.hex_grid->cell(12, 15), QStringLiteral(" "));
    EXPECT_EQ(f.ascii_grid->cell(12, 15), QString());

    fill_and_draw(*app, 65536, 255, pattern_byte);
    EXPECT_EQ(f.address_grid->cell(0, 16), QStringLiteral("65520"));
    EXPECT_EQ(f.address_grid->cell(1, 16), QStringLiteral("$FFF0"));
    EXPECT_EQ(f.hex_grid->cell(15, 15), hex2(pattern_byte(65535)));
}

TEST(PageDisplayForms, DecimalAddressForms) {
    auto app = started_past_splash();
    MainWindow& f = *app->main_window;
    // Each address is shown on its own page, in row address % 256 / 16 + 1.
    const std::tuple<std::int32_t, const char*> forms[] = {
        {0, "00000"},    {16, "00016"},    {240, "00240"},
        {4096, "04096"}, {10000, "10000"}, {65520, "65520"},
    };
    fill_and_draw(*app, 65536, 0, pattern_byte);
    for (const auto& [address, text] : forms) {
        f.show_rows_from(16 * (address / 256));
        EXPECT_EQ(f.address_grid->cell(0, (address % 256) / 16 + 1), QString::fromLatin1(text));
    }
}

TEST(PageDisplayForms, BytesInBothGrids) {
    auto app = started_past_splash();
    MainWindow& f = *app->main_window;
    const std::uint8_t bytes[] = {0x00, 0x41, 0x0A, 0x7F, 0x80, 0xAD, 0xE9, 0xFF};
    fill_and_draw(*app, 256, 0, [&](std::int32_t a) {
        return a < static_cast<std::int32_t>(sizeof bytes) ? bytes[a] : std::uint8_t{0x20};
    });
    const char* hex[] = {"00", "41", "0A", "7F", "80", "AD", "E9", "FF"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f.hex_grid->cell(i, 0), QString::fromLatin1(hex[i]));
        // The cell holds the byte itself as one character (code 0 too), not
        // an empty text and not a UTF-8 sequence.
        const QString ascii = f.ascii_grid->cell(i, 0);
        ASSERT_EQ(ascii.size(), 1) << "byte " << int(bytes[i]);
        EXPECT_EQ(ascii.at(0).unicode(), bytes[i]);
    }
    EXPECT_EQ(f.ascii_grid->cell(1, 0), QStringLiteral("A"));
    // Every byte paints as something visible.
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(f.ascii_grid->display_text(i, 0).trimmed().isEmpty()) << int(bytes[i]);
    }
}

TEST(PageDisplayForms, DrawWithNothingLoadedChangesNoCell) {
    auto app = started_past_splash();
    MainWindow& f = *app->main_window;
    ASSERT_FALSE(app->image.data_loaded);
    for (QPushButton* b : {f.previous_page_button, f.next_page_button, f.first_page_button,
                           f.last_page_button, f.find_button}) {
        b->setEnabled(true);
    }
    f.hex_grid->set_selection(3, 4);
    f.ascii_grid->set_selection(3, 4);

    // The grids read the model, which holds no image yet: every cell is
    // empty (not the blank form of a cell past the data), and a draw asked
    // for further on stays at the start.
    f.show_rows_from(16 * 2);
    for (StringGrid* g : {f.hex_grid, f.ascii_grid, f.address_grid}) {
        for (int r = 0; r < g->row_count(); ++r) {
            for (int c = 0; c < g->col_count(); ++c) {
                ASSERT_EQ(g->cell(c, r), QString()) << c << "," << r;
            }
        }
    }
    EXPECT_EQ(app->main_window->first_row(), 0);
    for (QPushButton* b : {f.previous_page_button, f.next_page_button, f.first_page_button,
                           f.last_page_button, f.find_button}) {
        EXPECT_FALSE(b->isEnabled());
    }
    for (StringGrid* g : {f.hex_grid, f.ascii_grid}) {
        EXPECT_EQ(g->col(), 0);
        EXPECT_EQ(g->row(), 0);
    }
}

// Records whether the hourglass was up when the draw switched a button.
class CursorAtButtonChange : public QObject {
public:
    bool seen = false;
    bool busy = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            seen = true;
            busy = screen_cursor_busy();
        }
        return false;
    }
};

TEST(PageDisplayForms, HourglassDuringTheDrawAndRestoredAfter) {
    auto app = started_past_splash();
    MainWindow& f = *app->main_window;
    fill_and_draw(*app, 8192, 0, pattern_byte);
    ASSERT_TRUE(f.next_page_button->isEnabled());
    CursorAtButtonChange watch;
    f.next_page_button->installEventFilter(&watch);
    f.show_rows_from(16 * (31));
    f.next_page_button->removeEventFilter(&watch);
    ASSERT_TRUE(watch.seen);
    EXPECT_TRUE(watch.busy);
    EXPECT_FALSE(screen_cursor_busy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace tarvello::testing
