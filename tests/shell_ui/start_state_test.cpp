// The main window as a fresh start leaves it: texts, colours, enabled
// states, the nine windows, the layout, the fixed client area, the image
// block's allocation and release.

#include "tests/shell_ui/shell_rig.h"

#include "editor/find_dialog.h"
#include "editor/image_view.h"
#include "editor/string_grid.h"
#include "operations/progress_window.h"
#include "operations/read_dialog.h"
#include "operations/type_dialog.h"
#include "operations/write_dialog.h"
#include "shell/about_box.h"
#include "shell/main_window.h"
#include "shell/message_dialog.h"
#include "shell/quit_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace tarvello::testing {
namespace {

// Enabled on its own, whether or not the splash disables the whole window.
bool own_enabled(const QWidget* w) {
    return w->isEnabledTo(w->window());
}

TEST(StartState, MainWindowTextsColoursAndEnabledStates) {
    auto app = start_app();
    MainWindow& f = *app->main_window;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tarvello"));
    EXPECT_EQ(f.chip_type_label->text(), QStringLiteral("2764"));
    EXPECT_EQ(f.chip_type_caption->text(), QStringLiteral("Current Type:"));
    EXPECT_EQ(f.data_status_label->text(), QStringLiteral("NO DATA LOADED"));
    EXPECT_TRUE(f.data_status_label->autoFillBackground());
    // The status stays lime on red even while the splash disables the window.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled}) {
        EXPECT_EQ(f.data_status_label->palette().color(group, QPalette::Window), QColor(255, 0, 0));
        EXPECT_EQ(f.data_status_label->palette().color(group, QPalette::WindowText),
                  QColor(0, 255, 0));
    }
    EXPECT_EQ(f.data_size_label->text(), QStringLiteral("0"));
    EXPECT_EQ(f.data_size_caption->text(), QStringLiteral("Data size:"));
    EXPECT_EQ(f.hardware_status_label->text(), QStringLiteral("Bidirectional mode"));

    EXPECT_FALSE(own_enabled(f.hex_grid));
    EXPECT_FALSE(own_enabled(f.ascii_grid));
    EXPECT_FALSE(own_enabled(f.address_grid));
    for (QPushButton* b : {f.previous_page_button, f.next_page_button, f.first_page_button,
                           f.last_page_button, f.find_button}) {
        EXPECT_FALSE(own_enabled(b)) << b->toolTip().toStdString();
    }
    for (QPushButton* b : {f.save_button, f.write_button, f.compare_button}) {
        EXPECT_FALSE(own_enabled(b)) << b->toolTip().toStdString();
    }
    for (QAction* a : {f.save_action, f.write_action, f.compare_action}) {
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    }
    for (QPushButton* b :
         {f.exit_button, f.load_button, f.empty_test_button, f.read_button, f.type_button}) {
        EXPECT_TRUE(own_enabled(b)) << b->toolTip().toStdString();
    }
    for (QAction* a : {f.load_action, f.exit_action, f.empty_test_action, f.read_action,
                       f.type_action, f.about_action}) {
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    }
    EXPECT_FALSE(f.hex_editor->isVisible());
    EXPECT_FALSE(f.ascii_editor->isVisible());

    // Program-wide state after creation.
    EXPECT_NE(app->image.data_buffer, nullptr);
    EXPECT_TRUE(app->image.close_allowed);
    EXPECT_TRUE(app->image.data_saved);
    EXPECT_FALSE(app->image.data_loaded);
    EXPECT_EQ(app->image.data_size, 8192);
    EXPECT_EQ(app->programmer.chip_type, ChipType::eprom_2764);
    EXPECT_EQ(app->main_window->first_row(), 0);
    EXPECT_EQ(app->programmer.board_mode, BoardMode::bidirectional);
    EXPECT_EQ(f.splash_timer->interval(), 1500);
}

TEST(StartState, MenuCaptions) {
    auto app = start_app();
    MainWindow& f = *app->main_window;
    EXPECT_EQ(f.data_menu->title(), QStringLiteral("&Data"));
    EXPECT_EQ(f.eprom_menu->title(), QStringLiteral("&Eprom"));
    const std::pair<QAction*, const char*> items[] = {
        {f.load_action, "&Load"},       {f.save_action, "&Save"},
        {f.exit_action, "&Exit"},       {f.empty_test_action, "&Empty test"},
        {f.read_action, "&Read"},       {f.write_action, "&Write"},
        {f.compare_action, "&Compare"}, {f.type_action, "&Type"},
        {f.about_action, "&Info"},
    };
    for (const auto& [action, caption] : items) {
        EXPECT_EQ(action->text(), QString::fromLatin1(caption));
    }
}

TEST(StartState, NoBoardDisablesTheChipCommandsOnly) {
    auto app = start_app({.board = false});
    MainWindow& f = *app->main_window;
    EXPECT_EQ(f.hardware_status_label->text(), QStringLiteral("NO HARDWARE!"));
    EXPECT_EQ(f.hardware_status_label->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(app->programmer.board_mode, BoardMode::none);
    for (QPushButton* b : {f.empty_test_button, f.read_button, f.type_button}) {
        EXPECT_FALSE(own_enabled(b)) << b->toolTip().toStdString();
    }
    for (QAction* a : {f.empty_test_action, f.read_action, f.type_action}) {
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    }
    EXPECT_TRUE(own_enabled(f.exit_button));
    EXPECT_TRUE(own_enabled(f.load_button));
    EXPECT_TRUE(f.about_action->isEnabled());
    // The reason is there for the user who hovers over the status.
    EXPECT_TRUE(f.hardware_status_label->toolTip().contains(QStringLiteral("/dev/parport0")));
}

TEST(StartState, NineWindowsOnlyMainAndSplashVisible) {
    auto app = start_app();
    const std::pair<QWidget*, bool> windows[] = {
        {app->main_window.get(), true},      {app->type_dialog.get(), false},
        {app->read_dialog.get(), false},     {app->write_dialog.get(), false},
        {app->about_box.get(), true},        {app->quit_dialog.get(), false},
        {app->message_dialog.get(), false},  {app->find_dialog.get(), false},
        {app->progress_window.get(), false},
    };
    for (const auto& [window, visible] : windows) {
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isWindow());
        EXPECT_EQ(window->isVisible(), visible) << window->metaObject()->className();
        // Dialogs are modeless top-level windows: disabling the main window
        // never disables them.
        if (window != app->main_window.get()) {
            EXPECT_EQ(window->parentWidget(), nullptr);
            EXPECT_FALSE(window->isModal());
        }
    }
}

// Client-relative geometry of the main window's controls; a width of -1
// fixes only the position (a label that sizes itself).
TEST(StartState, ControlsAtTheirPlaces) {
    auto app = start_app();
    MainWindow& f = *app->main_window;
    const std::pair<QWidget*, QRect> table[] = {
        {f.exit_button, {0, 0, 37, 41}},
        {f.load_button, {36, 0, 49, 41}},
        {f.save_button, {84, 0, 49, 41}},
        {f.empty_test_button, {132, 0, 67, 41}},
        {f.read_button, {198, 0, 67, 41}},
        {f.write_button, {264, 0, 67, 41}},
        {f.compare_button, {330, 0, 67, 41}},
        {f.type_button, {396, 0, 67, 41}},
        {f.type_panel, {462, 0, 171, 41}},
        {f.chip_type_caption, {16, 2, 89, 19}},
        {f.chip_type_label, {110, 2, 43, 17}},
        {f.data_status_label, {0, 20, 169, 20}},
        {f.address_header, {0, 40, 111, 43}},
        {f.data_header, {110, 40, 351, 43}},
        {f.ascii_header, {460, 40, 173, 43}},
        {f.address_grid, {0, 66, 111, 281}},
        {f.hex_grid, {110, 82, 351, 265}},
        // The strip right of the sixteen character cells holds the
        // scroll bar.
        {f.ascii_grid, {460, 82, 160, 265}},
        {f.scroll_bar, {620, 82, 12, 264}},
        {f.hex_editor, {110, 82, 25, 21}},
        {f.ascii_editor, {460, 82, 17, 21}},
        {f.hardware_panel, {0, 346, 271, 37}},
        {f.hardware_bevel, {4, 4, 259, 27}},
        {f.hardware_status_label, {44, 10, 166, 16}},
        {f.first_page_button, {268, 346, 41, 37}},
        {f.previous_page_button, {308, 346, 39, 37}},
        {f.next_page_button, {346, 346, 39, 37}},
        {f.last_page_button, {384, 346, 39, 37}},
        {f.find_button, {422, 346, 39, 37}},
        {f.data_size_panel, {460, 346, 173, 37}},
        {f.data_size_bevel, {4, 4, 161, 27}},
        {f.data_size_label, {94, 10, 41, 16}},
        {f.address_title, {24, 6, -1, -1}},
        {f.dec_title, {14, 24, -1, -1}},
        {f.hex_title, {68, 24, -1, -1}},
        {f.data_title, {150, 6, -1, -1}},
        {f.ascii_title, {68, 6, -1, -1}},
        {f.data_size_caption, {16, 10, -1, -1}},
    };
    for (const auto& [widget, rect] : table) {
        const QString name = QString::fromLatin1(widget->metaObject()->className()) +
                             QStringLiteral(" at ") + QString::number(rect.x()) + QLatin1Char(',') +
                             QString::number(rect.y());
        if (rect.width() < 0) {
            EXPECT_EQ(widget->pos(), rect.topLeft()) << name.toStdString();
        } else {
            EXPECT_EQ(widget->geometry(), rect) << name.toStdString();
        }
    }
    // The toolbar and the grids sit directly on the client area; the status
    // labels in their panels.
    EXPECT_EQ(f.hex_grid->parentWidget(), f.centralWidget());
    EXPECT_EQ(f.find_button->parentWidget(), f.centralWidget());
    EXPECT_EQ(f.data_status_label->parentWidget(), f.type_panel);
    EXPECT_EQ(f.data_size_label->parentWidget(), f.data_size_panel);
    EXPECT_EQ(f.hardware_status_label->parentWidget(), f.hardware_panel);
    // The header panels lie over the grids' first rows.
    const QObjectList& order = f.centralWidget()->children();
    EXPECT_GT(order.indexOf(f.address_header), order.indexOf(f.address_grid));
    EXPECT_GT(order.indexOf(f.data_header), order.indexOf(f.hex_grid));
}

TEST(StartState, GridGeometryAndFonts) {
    auto app = start_app();
    MainWindow& f = *app->main_window;
    const std::tuple<StringGrid*, int, int, int> grids[] = {
        {f.address_grid, 2, 18, 54}, {f.hex_grid, 16, 16, 21}, {f.ascii_grid, 16, 16, 10}};
    for (const auto& [grid, cols, rows, width] : grids) {
        EXPECT_EQ(grid->col_count(), cols);
        EXPECT_EQ(grid->row_count(), rows);
        EXPECT_EQ(grid->default_col_width(), width);
        EXPECT_EQ(grid->default_row_height(), 16);
        // The columns of hex digits only line up with a fixed-pitch font;
        // the substitute must really be one.
        const QFontInfo info(grid->font());
        EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
        EXPECT_TRUE(info.bold());
        EXPECT_EQ(info.pixelSize(), 13);
    }
    // No tooltip lies over the bytes; how to edit is the grids' accessible
    // description.
    for (StringGrid* grid : {f.hex_grid, f.ascii_grid}) {
        EXPECT_TRUE(grid->toolTip().isEmpty());
        EXPECT_TRUE(grid->accessibleDescription().contains(QStringLiteral("double-click")));
    }
    const QFontInfo status(f.data_status_label->font());
    EXPECT_TRUE(status.bold());
    EXPECT_EQ(status.pixelSize(), 15);
    EXPECT_EQ(f.hex_editor->maxLength(), 2);
    EXPECT_EQ(f.ascii_editor->maxLength(), 1);
}

// Fixed-size labels must show the longest text they are given in full,
// with the substitute fonts of this machine.
TEST(StartState, LongestTextsFitTheirFixedLabels) {
    auto app = start_app();
    MainWindow& f = *app->main_window;
    const std::pair<QLabel*, const char*> texts[] = {
        {f.chip_type_label, "27512"},
        {f.chip_type_caption, "Current Type:"},
        {f.data_status_label, "NO DATA LOADED"},
        {f.data_status_label, "DATA NOT SAVED"},
        {f.hardware_status_label, "WRONG HARDWARE!"},
        {f.hardware_status_label, "Unidirectional mode"},
        {f.data_size_label, "65536"},
        {app->about_box->credit_name_label, nullptr},
        {app->about_box->credit_label, nullptr},
        {app->about_box->notice_label, nullptr},
    };
    app->main_window->about_command(); // fills the About box's texts
    for (const auto& [label, text] : texts) {
        const QString shown = text != nullptr ? QString::fromLatin1(text) : label->text();
        const int needed = QFontMetrics(label->font()).horizontalAdvance(shown);
        EXPECT_LE(needed, label->width()) << shown.toStdString();
    }
}

TEST(StartState, TheWindowGrowsWithRowsAndNeverShrinksBelowItsStartSize) {
    auto app = started_past_splash();
    MainWindow& f = *app->main_window;
    fill_and_draw(*app, 8192, 0, pattern_byte);
    const QSize start(632, 382);
    EXPECT_EQ(f.centralWidget()->size(), start);
    EXPECT_EQ(f.view->rows_shown(), 16);
    struct Case {
        int client_height;
        int rows; // whole rows of 16 pixels that fit
    };
    const Case cases[] = {{382, 16}, {397, 16}, {398, 17}, {700, 35}, {1000, 54}, {200, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client_height);
        const int frame = f.height() - f.centralWidget()->height();
        f.resize(900, c.client_height + frame);
        QApplication::processEvents();
        const int height = std::max(c.client_height, start.height());
        EXPECT_EQ(f.centralWidget()->height(), height);
        EXPECT_GE(f.centralWidget()->width(), start.width());
        EXPECT_EQ(f.view->rows_shown(), c.rows);
        EXPECT_EQ(f.hex_grid->row_count(), c.rows);
        EXPECT_EQ(f.ascii_grid->row_count(), c.rows);
        EXPECT_EQ(f.address_grid->row_count(), c.rows + 2);
        // The last row shown and its address are on the screen, above the
        // bottom row, which stays at the bottom; the columns keep their places.
        EXPECT_LE(f.hex_grid->cell_rect(0, c.rows - 1).bottom() + f.hex_grid->y(),
                  f.find_button->y());
        EXPECT_EQ(f.find_button->y(), height - 36);
        EXPECT_EQ(f.data_size_panel->geometry().bottom(), height);
        EXPECT_EQ(f.hex_grid->x(), 110);
        EXPECT_EQ(f.ascii_grid->x(), 460);
        EXPECT_EQ(f.address_grid->cell(1, c.rows), QString::asprintf("$%04X", 16 * (c.rows - 1)));
        EXPECT_EQ(f.hex_grid->cell(15, c.rows - 1),
                  QString::asprintf("%02X", pattern_byte(16 * c.rows - 1)));
        // The scroll bar spans the image's rows, a page being the rows shown.
        EXPECT_EQ(f.scroll_bar->minimum(), 0);
        EXPECT_EQ(f.scroll_bar->maximum(), 512 - c.rows);
        EXPECT_EQ(f.scroll_bar->pageStep(), c.rows);
    }
    // The window can be maximised.
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
}

TEST(StartState, TheScrollBarMovesTheViewOverTheWholeImage) {
    auto app = started_past_splash();
    MainWindow& f = *app->main_window;
    fill_and_draw(*app, 8192, 0, pattern_byte);
    f.scroll_bar->setValue(100);
    EXPECT_EQ(f.first_row(), 100);
    EXPECT_EQ(f.address_grid->cell(1, 1), QStringLiteral("$0640"));
    EXPECT_EQ(f.hex_grid->cell(0, 0), QString::asprintf("%02X", pattern_byte(1600)));
    EXPECT_TRUE(f.previous_page_button->isEnabled());
    // Past its end the bar stops at the last rows.
    f.scroll_bar->setValue(10000);
    EXPECT_EQ(f.first_row(), 496);
    EXPECT_FALSE(f.next_page_button->isEnabled());
    // A page move from the buttons moves the bar.
    f.first_page_button->click();
    EXPECT_EQ(f.scroll_bar->value(), 0);
    // One page of data: nothing to scroll.
    fill_and_draw(*app, 256, 0, pattern_byte);
    EXPECT_FALSE(f.scroll_bar->isEnabled());
}

TEST(StartState, OpensCentredOnTheScreen) {
    auto app = started_past_splash();
    MainWindow& f = *app->main_window;
    const QRect area = f.screen()->availableGeometry();
    // Centred at its final size, not at the size it had before its layout
    // fixed it.
    EXPECT_NEAR(f.frameGeometry().center().x(), area.center().x(), 2);
    EXPECT_NEAR(f.frameGeometry().center().y(), area.center().y(), 2);
}

TEST(StartState, AllocationFailureStartsUpWithoutABlock) {
    auto app = start_app({.allocation_fails = true});
    MainWindow& f = *app->main_window;
    EXPECT_EQ(app->image.data_buffer, nullptr);
    // Start-up went on as usual.
    EXPECT_EQ(app->image.data_size, 8192);
    EXPECT_FALSE(app->image.data_loaded);
    EXPECT_EQ(f.data_status_label->text(), QStringLiteral("NO DATA LOADED"));
    EXPECT_EQ(f.data_size_label->text(), QStringLiteral("0"));
    EXPECT_TRUE(app->about_box->isVisible());
    EXPECT_FALSE(app->message_dialog->isVisible());
    EXPECT_TRUE(f.splash_timer->isActive());

    // A file load has nowhere to put the bytes: nothing is transferred and
    // the image stays unloaded, so the grids and Save stay off.
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path file = dir.filePath(QStringLiteral("chip.dat")).toStdString();
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("ABCDEFGH", out);
        std::fclose(out);
    }
    f.end_splash();
    app->file_chooser = [&](FileDialog& dialog) {
        dialog.file_name = QString::fromStdString(file.string());
        return true;
    };
    f.load_command();
    EXPECT_FALSE(app->image.data_loaded);
    EXPECT_FALSE(f.hex_grid->isEnabled());
    EXPECT_FALSE(f.save_button->isEnabled());
    EXPECT_EQ(f.data_size_label->text(), QStringLiteral("0"));

    // Closing with no block releases nothing.
    EXPECT_TRUE(f.grant_close());
    EXPECT_EQ(app->image.release_count(), 0);
}

TEST(StartState, FormCloseKeepsOrReleasesTheBlock) {
    auto app = started_past_splash();
    MainWindow& f = *app->main_window;
    std::uint8_t* const block = app->image.data_buffer;
    ASSERT_NE(block, nullptr);

    app->image.close_allowed = false;
    EXPECT_FALSE(f.grant_close());
    EXPECT_EQ(app->image.data_buffer, block);
    EXPECT_EQ(app->image.release_count(), 0);
    // Through the window's own close request: refused silently.
    f.request_close();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(app->image.data_buffer, block);
    EXPECT_EQ(app->image.release_count(), 0);
    EXPECT_FALSE(app->message_dialog->isVisible());
    EXPECT_FALSE(app->quit_dialog->isVisible());

    app->image.close_allowed = true;
    f.request_close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(app->image.data_buffer, nullptr);
    EXPECT_EQ(app->image.release_count(), 1);
    // A further close request frees nothing again.
    f.request_close();
    f.grant_close();
    EXPECT_EQ(app->image.release_count(), 1);
}

TEST(StartState, ProgressWindowBuiltHidden) {
    auto app = start_app();
    ProgressWindow& p = *app->progress_window;
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Programming"));
    // Grown below the original texts for the bar, the times and Cancel.
    EXPECT_EQ(p.size(), QSize(240, 190));
    EXPECT_FALSE(p.isVisible());
    EXPECT_FALSE(p.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(p.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_EQ(p.now_label->text(), QStringLiteral("now"));
    EXPECT_EQ(p.wait_label->text(), QStringLiteral("Please wait"));
    EXPECT_EQ(p.address_caption->text(), QStringLiteral("Current address:"));
    EXPECT_EQ(p.address_label->text(), QStringLiteral("65536"));
    // 40 wide: "65536" takes 36 pixels even in Arial's widths.
    EXPECT_EQ(p.address_label->geometry(), QRect(122, 72, 40, 16));
}

} // namespace
} // namespace tarvello::testing
