// The main window as a fresh start leaves it: texts, colours, enabled
// states, the nine windows, the layout, the fixed client area, the image
// block's allocation and release.

#include "tests/shell_ui/shell_rig.h"

#include "editor/find_dialog.h"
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
    TForm1& f = *app->Form1;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tarvello"));
    EXPECT_EQ(f.Label1->text(), QStringLiteral("2764"));
    EXPECT_EQ(f.Label2->text(), QStringLiteral("Current Type:"));
    EXPECT_EQ(f.Label3->text(), QStringLiteral("NO DATA LOADED"));
    EXPECT_TRUE(f.Label3->autoFillBackground());
    // The status stays lime on red even while the splash disables the window.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled}) {
        EXPECT_EQ(f.Label3->palette().color(group, QPalette::Window), QColor(255, 0, 0));
        EXPECT_EQ(f.Label3->palette().color(group, QPalette::WindowText), QColor(0, 255, 0));
    }
    EXPECT_EQ(f.Label10->text(), QStringLiteral("0"));
    EXPECT_EQ(f.Label9->text(), QStringLiteral("Data size:"));
    EXPECT_EQ(f.Label8->text(), QStringLiteral("Bidirectional mode"));

    EXPECT_FALSE(own_enabled(f.StringGrid1));
    EXPECT_FALSE(own_enabled(f.StringGrid2));
    EXPECT_FALSE(own_enabled(f.StringGrid3));
    for (QPushButton* b : {f.BitBtn8, f.BitBtn9, f.BitBtn10, f.BitBtn11, f.BitBtn12}) {
        EXPECT_FALSE(own_enabled(b)) << b->toolTip().toStdString();
    }
    for (QPushButton* b : {f.bitbtn2, f.BitBtn5, f.BitBtn6}) {
        EXPECT_FALSE(own_enabled(b)) << b->toolTip().toStdString();
    }
    for (QAction* a : {f.SaveData1, f.ProgramData1, f.Compare1}) {
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    }
    for (QPushButton* b : {f.bitbtn0, f.BitBtn1, f.BitBtn3, f.BitBtn4, f.BitBtn7}) {
        EXPECT_TRUE(own_enabled(b)) << b->toolTip().toStdString();
    }
    for (QAction* a : {f.LaadData1, f.Exit1, f.EmptyTest1, f.LoadData1, f.Type1, f.N1}) {
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    }
    EXPECT_FALSE(f.Edit1->isVisible());
    EXPECT_FALSE(f.Edit2->isVisible());

    // Program-wide state after creation.
    EXPECT_NE(app->image.data_buffer, nullptr);
    EXPECT_TRUE(app->image.close_allowed);
    EXPECT_TRUE(app->image.data_saved);
    EXPECT_FALSE(app->image.data_loaded);
    EXPECT_EQ(app->image.data_size, 8192);
    EXPECT_EQ(app->programmer.eprom_type, 1);
    EXPECT_EQ(app->page_number, 0);
    EXPECT_EQ(app->programmer.port_mode, 2);
    EXPECT_EQ(f.Timer1->interval(), 1500);
}

TEST(StartState, MenuCaptions) {
    auto app = start_app();
    TForm1& f = *app->Form1;
    EXPECT_EQ(f.File1->title(), QStringLiteral("&Data"));
    EXPECT_EQ(f.Eprom1->title(), QStringLiteral("&Eprom"));
    const std::pair<QAction*, const char*> items[] = {
        {f.LaadData1, "&Load"},        {f.SaveData1, "&Save"}, {f.Exit1, "&Exit"},
        {f.EmptyTest1, "&Empty test"}, {f.LoadData1, "&Read"}, {f.ProgramData1, "&Write"},
        {f.Compare1, "&Compare"},      {f.Type1, "&Type"},     {f.N1, "&Info"},
    };
    for (const auto& [action, caption] : items) {
        EXPECT_EQ(action->text(), QString::fromLatin1(caption));
    }
}

TEST(StartState, NoBoardDisablesTheChipCommandsOnly) {
    auto app = start_app({.board = false});
    TForm1& f = *app->Form1;
    EXPECT_EQ(f.Label8->text(), QStringLiteral("NO HARDWARE!"));
    EXPECT_EQ(f.Label8->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(app->programmer.port_mode, 0);
    for (QPushButton* b : {f.BitBtn3, f.BitBtn4, f.BitBtn7}) {
        EXPECT_FALSE(own_enabled(b)) << b->toolTip().toStdString();
    }
    for (QAction* a : {f.EmptyTest1, f.LoadData1, f.Type1}) {
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    }
    EXPECT_TRUE(own_enabled(f.bitbtn0));
    EXPECT_TRUE(own_enabled(f.BitBtn1));
    EXPECT_TRUE(f.N1->isEnabled());
    // The reason is there for the user who hovers over the status.
    EXPECT_TRUE(f.Label8->toolTip().contains(QStringLiteral("/dev/parport0")));
}

TEST(StartState, NineWindowsOnlyMainAndSplashVisible) {
    auto app = start_app();
    const std::pair<QWidget*, bool> windows[] = {
        {app->Form1.get(), true},         {app->Form2.get(), false},   {app->Form3.get(), false},
        {app->Form4.get(), false},        {app->AboutBox.get(), true}, {app->Form6.get(), false},
        {app->BtnBottomDlg.get(), false}, {app->Form5.get(), false},   {app->Form7.get(), false},
    };
    for (const auto& [window, visible] : windows) {
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isWindow());
        EXPECT_EQ(window->isVisible(), visible) << window->metaObject()->className();
        // Dialogs are modeless top-level windows: disabling the main window
        // never disables them.
        if (window != app->Form1.get()) {
            EXPECT_EQ(window->parentWidget(), nullptr);
            EXPECT_FALSE(window->isModal());
        }
    }
}

// Client-relative geometry of the main window's controls; a width of -1
// fixes only the position (a label that sizes itself).
TEST(StartState, ControlsAtTheirPlaces) {
    auto app = start_app();
    TForm1& f = *app->Form1;
    const std::pair<QWidget*, QRect> table[] = {
        {f.bitbtn0, {0, 0, 37, 41}},          {f.BitBtn1, {36, 0, 49, 41}},
        {f.bitbtn2, {84, 0, 49, 41}},         {f.BitBtn3, {132, 0, 67, 41}},
        {f.BitBtn4, {198, 0, 67, 41}},        {f.BitBtn5, {264, 0, 67, 41}},
        {f.BitBtn6, {330, 0, 67, 41}},        {f.BitBtn7, {396, 0, 67, 41}},
        {f.Panel1, {462, 0, 171, 41}},        {f.Label2, {16, 2, 89, 19}},
        {f.Label1, {110, 2, 43, 17}},         {f.Label3, {0, 20, 169, 20}},
        {f.Panel4, {0, 40, 111, 43}},         {f.Panel5, {110, 40, 351, 43}},
        {f.Panel3, {460, 40, 173, 43}},       {f.StringGrid3, {0, 66, 111, 281}},
        {f.StringGrid1, {110, 82, 351, 265}}, {f.StringGrid2, {460, 82, 173, 265}},
        {f.Edit1, {110, 82, 25, 21}},         {f.Edit2, {460, 82, 17, 21}},
        {f.Panel2, {0, 346, 271, 37}},        {f.Bevel1, {4, 4, 259, 27}},
        {f.Label8, {44, 10, 166, 16}},        {f.BitBtn10, {268, 346, 41, 37}},
        {f.BitBtn8, {308, 346, 39, 37}},      {f.BitBtn9, {346, 346, 39, 37}},
        {f.BitBtn11, {384, 346, 39, 37}},     {f.BitBtn12, {422, 346, 39, 37}},
        {f.Panel6, {460, 346, 173, 37}},      {f.Bevel2, {4, 4, 161, 27}},
        {f.Label10, {94, 10, 41, 16}},        {f.Label4, {24, 6, -1, -1}},
        {f.Label5, {14, 24, -1, -1}},         {f.Label6, {68, 24, -1, -1}},
        {f.Label7, {150, 6, -1, -1}},         {f.Label14, {68, 6, -1, -1}},
        {f.Label9, {16, 10, -1, -1}},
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
    EXPECT_EQ(f.StringGrid1->parentWidget(), f.centralWidget());
    EXPECT_EQ(f.BitBtn12->parentWidget(), f.centralWidget());
    EXPECT_EQ(f.Label3->parentWidget(), f.Panel1);
    EXPECT_EQ(f.Label10->parentWidget(), f.Panel6);
    EXPECT_EQ(f.Label8->parentWidget(), f.Panel2);
    // The header panels lie over the grids' first rows.
    const QObjectList& order = f.centralWidget()->children();
    EXPECT_GT(order.indexOf(f.Panel4), order.indexOf(f.StringGrid3));
    EXPECT_GT(order.indexOf(f.Panel5), order.indexOf(f.StringGrid1));
}

TEST(StartState, GridGeometryAndFonts) {
    auto app = start_app();
    TForm1& f = *app->Form1;
    const std::tuple<StringGrid*, int, int, int> grids[] = {
        {f.StringGrid3, 2, 18, 54}, {f.StringGrid1, 16, 16, 21}, {f.StringGrid2, 16, 16, 10}};
    for (const auto& [grid, cols, rows, width] : grids) {
        EXPECT_EQ(grid->colCount(), cols);
        EXPECT_EQ(grid->rowCount(), rows);
        EXPECT_EQ(grid->defaultColWidth(), width);
        EXPECT_EQ(grid->defaultRowHeight(), 16);
        // The columns of hex digits only line up with a fixed-pitch font;
        // the substitute must really be one.
        const QFontInfo info(grid->font());
        EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
        EXPECT_TRUE(info.bold());
        EXPECT_EQ(info.pixelSize(), 13);
    }
    EXPECT_EQ(f.StringGrid1->toolTip(), QStringLiteral("SELECT+ENTER to Edit DATA"));
    EXPECT_EQ(f.StringGrid2->toolTip(), QStringLiteral("SELECT+ENTER to Edit ASCII"));
    const QFontInfo status(f.Label3->font());
    EXPECT_TRUE(status.bold());
    EXPECT_EQ(status.pixelSize(), 15);
    EXPECT_EQ(f.Edit1->maxLength(), 2);
    EXPECT_EQ(f.Edit2->maxLength(), 1);
}

// Fixed-size labels must show the longest text they are given in full,
// with the substitute fonts of this machine.
TEST(StartState, LongestTextsFitTheirFixedLabels) {
    auto app = start_app();
    TForm1& f = *app->Form1;
    const std::pair<QLabel*, const char*> texts[] = {
        {f.Label1, "27512"},
        {f.Label2, "Current Type:"},
        {f.Label3, "NO DATA LOADED"},
        {f.Label3, "DATA NOT SAVED"},
        {f.Label8, "WRONG HARDWARE!"},
        {f.Label8, "Unidirectional mode"},
        {f.Label10, "65536"},
        {app->AboutBox->Label2, nullptr},
        {app->AboutBox->Label1, nullptr},
        {app->AboutBox->Notice, nullptr},
    };
    app->Form1->N1Click(); // fills the About box's texts
    for (const auto& [label, text] : texts) {
        const QString shown = text != nullptr ? QString::fromLatin1(text) : label->text();
        const int needed = QFontMetrics(label->font()).horizontalAdvance(shown);
        EXPECT_LE(needed, label->width()) << shown.toStdString();
    }
}

TEST(StartState, ResizeKeepsTheClientArea) {
    auto app = started_past_splash();
    TForm1& f = *app->Form1;
    const QSize client(632, 382);
    EXPECT_EQ(f.centralWidget()->size(), client);
    for (const QSize attempt : {QSize(900, 700), QSize(300, 200), QSize(640, 445), QSize(1, 1)}) {
        f.resize(attempt);
        QApplication::processEvents();
        EXPECT_EQ(f.centralWidget()->size(), client)
            << attempt.width() << " x " << attempt.height();
        EXPECT_GE(f.width(), client.width());
        EXPECT_GE(f.height(), client.height());
    }
    // No maximize box: the window may be moved and minimized only.
    EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
}

TEST(StartState, AllocationFailureStartsUpWithoutABlock) {
    auto app = start_app({.allocation_fails = true});
    TForm1& f = *app->Form1;
    EXPECT_EQ(app->image.data_buffer, nullptr);
    // Start-up went on as usual.
    EXPECT_EQ(app->image.data_size, 8192);
    EXPECT_FALSE(app->image.data_loaded);
    EXPECT_EQ(f.Label3->text(), QStringLiteral("NO DATA LOADED"));
    EXPECT_EQ(f.Label10->text(), QStringLiteral("0"));
    EXPECT_TRUE(app->AboutBox->isVisible());
    EXPECT_FALSE(app->BtnBottomDlg->isVisible());
    EXPECT_TRUE(f.Timer1->isActive());

    // A file load has nowhere to put the bytes: nothing is transferred and
    // the image stays unloaded, so the grids and Save stay off.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "tarvello_shell_ui_alloc.dat";
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("ABCDEFGH", out);
        std::fclose(out);
    }
    f.Timer1Timer();
    app->file_chooser = [&](FileDialog& dialog) {
        dialog.FileName = QString::fromStdString(file.string());
        return true;
    };
    f.BitBtn1Click();
    EXPECT_FALSE(app->image.data_loaded);
    EXPECT_FALSE(f.StringGrid1->isEnabled());
    EXPECT_FALSE(f.bitbtn2->isEnabled());
    EXPECT_EQ(f.Label10->text(), QStringLiteral("0"));
    std::filesystem::remove(file);

    // Closing with no block releases nothing.
    EXPECT_TRUE(f.FormClose());
    EXPECT_EQ(app->image.release_count(), 0);
}

TEST(StartState, FormCloseKeepsOrReleasesTheBlock) {
    auto app = started_past_splash();
    TForm1& f = *app->Form1;
    std::uint8_t* const block = app->image.data_buffer;
    ASSERT_NE(block, nullptr);

    app->image.close_allowed = false;
    EXPECT_FALSE(f.FormClose());
    EXPECT_EQ(app->image.data_buffer, block);
    EXPECT_EQ(app->image.release_count(), 0);
    // Through the window's own close request: refused silently.
    f.request_close();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(app->image.data_buffer, block);
    EXPECT_EQ(app->image.release_count(), 0);
    EXPECT_FALSE(app->BtnBottomDlg->isVisible());
    EXPECT_FALSE(app->Form6->isVisible());

    app->image.close_allowed = true;
    f.request_close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(app->image.data_buffer, nullptr);
    EXPECT_EQ(app->image.release_count(), 1);
    // A further close request frees nothing again.
    f.request_close();
    f.FormClose();
    EXPECT_EQ(app->image.release_count(), 1);
}

TEST(StartState, ProgressWindowBuiltHidden) {
    auto app = start_app();
    TForm7& p = *app->Form7;
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Programming"));
    EXPECT_EQ(p.size(), QSize(195, 107));
    EXPECT_FALSE(p.isVisible());
    EXPECT_FALSE(p.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(p.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_EQ(p.Label1->text(), QStringLiteral("now"));
    EXPECT_EQ(p.Label5->text(), QStringLiteral("Please wait"));
    EXPECT_EQ(p.Label3->text(), QStringLiteral("Current address:"));
    EXPECT_EQ(p.Label4->text(), QStringLiteral("65536"));
    EXPECT_EQ(p.Label4->geometry(), QRect(122, 72, 35, 16));
}

} // namespace
} // namespace tarvello::testing
