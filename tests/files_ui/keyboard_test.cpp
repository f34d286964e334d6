// The main window's keyboard and wheel: menu shortcuts, the page keys
// wherever the focus is, the wheel over the grids, typing on a cell and
// Escape in the cell editor. Keys go to the focused widget, as a user's do.

#include "tests/files_ui/files_rig.h"

#include "editor/edit_tools.h"
#include "editor/find_dialog.h"
#include "editor/search_dialog.h"
#include "editor/string_grid.h"
#include "operations/read_dialog.h"
#include "operations/write_dialog.h"
#include "shell/message_dialog.h"
#include "shell/quit_dialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tarvello::testing {
namespace {

// A window with a board, 8192 bytes loaded and the hex grid focused.
std::unique_ptr<FilesRig> loaded_rig() {
    auto rig = std::make_unique<FilesRig>(true);
    rig->load(rig->write_file("chip.dat", pattern(8192)));
    rig->main_window().hex_grid->setFocus();
    FilesRig::settle();
    EXPECT_EQ(QApplication::focusWidget(), rig->main_window().hex_grid);
    return rig;
}

// Types key by key into whatever has the focus at each key, as a user does.
void type_keys(const QString& text) {
    for (const QChar ch : text) {
        type_text(QApplication::focusWidget(), QString(ch));
    }
}

void press(QKeySequence keys) {
    const QKeyCombination combination = keys[0];
    QTest::keyClick(QApplication::focusWidget(), combination.key(),
                    combination.keyboardModifiers());
    FilesRig::settle();
}

TEST(NoImage, AStrayKeyRunsNoToolbarButton) {
    // Before the first image the grids are disabled; the keyboard must not
    // sit on the first toolbar button (Exit), where Space or Enter would run
    // it. The shortcuts still work, and Tab still reaches the buttons.
    for (const int key : {int(Qt::Key_Space), int(Qt::Key_Return)}) {
        SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
        FilesRig rig(true);
        MainWindow& main = rig.main_window();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        FilesRig::settle();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(qobject_cast<QPushButton*>(focus), nullptr)
            << "a button has the focus: "
            << qobject_cast<QPushButton*>(focus)->toolTip().toStdString();
        QTest::keyClick(focus, static_cast<Qt::Key>(key));
        FilesRig::settle();
        EXPECT_FALSE(rig.program_ended());
        EXPECT_FALSE(rig.quit_dialog_up());
        press(QKeySequence(QStringLiteral("F5")));
        EXPECT_TRUE(rig.app->read_dialog->isVisible());
        press_key_in(rig.app->read_dialog.get(), Qt::Key_Escape);
        EXPECT_FALSE(rig.app->read_dialog->isVisible());
        // Back from the dialog, still no button.
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        FilesRig::settle();
        EXPECT_EQ(qobject_cast<QPushButton*>(QApplication::focusWidget()), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(qobject_cast<QPushButton*>(QApplication::focusWidget()), nullptr);
    }
}

TEST(Keyboard, ComesBackFromEveryDialogToWhereItWas) {
    // A keyboard user opens a dialog, closes it, and types on: the keys must
    // reach the grid cell again, not the first toolbar button (Exit), which
    // Qt gives the focus to when the window comes back.
    struct Case {
        const char* name;
        const char* keys; // opens the dialog
        int close_key;
        std::function<QWidget*(FilesRig&)> dialog;
    };
    const Case cases[] = {
        {"read", "F5", Qt::Key_Escape, [](FilesRig& r) { return r.app->read_dialog.get(); }},
        {"write", "F6", Qt::Key_Escape, [](FilesRig& r) { return r.app->write_dialog.get(); }},
        {"go to address", "Ctrl+G", Qt::Key_Escape,
         [](FilesRig& r) { return r.app->find_dialog.get(); }},
        {"empty test message", "F8", Qt::Key_Return,
         [](FilesRig& r) { return r.app->message_dialog.get(); }},
    };
    for (const Case& c : cases) {
        for (const bool ascii : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ascii ? ", from the character grid" : ""));
            auto rig = loaded_rig();
            MainWindow& main = rig->main_window();
            StringGrid* grid = ascii ? main.ascii_grid : main.hex_grid;
            FilesRig::click_cell(grid, 3, 2);
            ASSERT_EQ(QApplication::focusWidget(), grid);
            press(QKeySequence(QString::fromLatin1(c.keys)));
            QWidget* dialog = c.dialog(*rig);
            ASSERT_TRUE(dialog->isVisible());
            press_key_in(dialog, c.close_key);
            FilesRig::settle();
            ASSERT_FALSE(dialog->isVisible());
            main.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
            FilesRig::settle();
            EXPECT_EQ(QApplication::focusWidget(), grid);
            // The typing goes into the cell: a first digit waits in it, a
            // character is stored and the cursor moves on.
            type_keys(QStringLiteral("7"));
            if (ascii) {
                EXPECT_EQ(rig->image()[35], '7');
                EXPECT_EQ(grid->col(), 4);
            } else {
                EXPECT_EQ(grid->cell(3, 2), QStringLiteral("7_"));
            }
        }
    }
}

TEST(NewImage, PutsTheKeyboardInTheHexGrid) {
    // Before the first image the grids are disabled and a toolbar button
    // holds the focus; a keyboard user who loads or reads with the keys must
    // be able to type on the first cell straight away, without the mouse.
    struct Case {
        const char* name;
        bool by_read;
        bool second_image_from_a_button;
    };
    const Case cases[] = {
        {"first image, loaded with Ctrl+O", false, false},
        {"first image, read with F5 and Enter", true, false},
        {"second image, loaded with Space on the focused Load button", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilesRig rig(true);
        FilesRig::settle();
        if (c.second_image_from_a_button) {
            rig.load(rig.write_file("first.dat", pattern(256, 3)));
            rig.main_window().load_button->setFocus();
            FilesRig::settle();
            ASSERT_EQ(QApplication::focusWidget(), rig.main_window().load_button);
            rig.answer(rig.write_file("chip.dat", pattern(512)));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        } else if (c.by_read) {
            press(QKeySequence(QStringLiteral("F5")));
            ASSERT_TRUE(rig.app->read_dialog->isVisible());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            rig.answer(rig.write_file("chip.dat", pattern(512)));
            press(QKeySequence(QStringLiteral("Ctrl+O")));
        }
        FilesRig::settle();
        ASSERT_TRUE(rig.app->image.data_loaded);
        // The window's own focus widget: after the progress window the
        // window manager gives the main window back its activation, which
        // the offscreen platform leaves to the program.
        EXPECT_EQ(rig.main_window().focusWidget(), rig.main_window().hex_grid);
        rig.main_window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.main_window()));
        FilesRig::settle();
        EXPECT_EQ(QApplication::focusWidget(), rig.main_window().hex_grid);
        type_keys(QStringLiteral("4"));
        EXPECT_EQ(rig.main_window().hex_grid->cell(0, 0), QStringLiteral("4_"));
    }
}

TEST(Shortcuts, EachRunsItsCommandAndShowsInTheMenu) {
    struct Case {
        const char* keys;
        const char* menu_item;
        std::function<bool(FilesRig&)> ran;
    };
    const Case cases[] = {
        {"Ctrl+O", "&Load",
         [](FilesRig& r) { return !r.calls.empty() && r.calls.back().title == "Load Data"; }},
        {"Ctrl+S", "&Save",
         [](FilesRig& r) { return !r.calls.empty() && r.calls.back().title == "Save Data"; }},
        {"Ctrl+G", "&Go to address", [](FilesRig& r) { return r.app->find_dialog->isVisible(); }},
        {"Ctrl+F", "&Find...",
         [](FilesRig& r) {
             return r.main_window().edit_tools->search_dialog->isVisible() &&
                    r.main_window().edit_tools->search_dialog->windowTitle() == "Find bytes";
         }},
        {"Ctrl+Q", "&Exit", [](FilesRig& r) { return r.program_ended(); }},
        {"F5", "&Read", [](FilesRig& r) { return r.app->read_dialog->isVisible(); }},
        {"F6", "&Write",
         [](FilesRig& r) { return r.app->write_dialog->isVisible() && !r.app->compare_mode; }},
        {"F7", "&Compare",
         [](FilesRig& r) { return r.app->write_dialog->isVisible() && r.app->compare_mode; }},
        {"F8", "&Empty test",
         [](FilesRig& r) { return r.message_text() == QStringLiteral("Eprom is empty!"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        auto rig = loaded_rig();
        const QKeySequence keys(QString::fromLatin1(c.keys));
        QAction* item = nullptr;
        for (QMenu* menu : {rig->main_window().data_menu, rig->main_window().edit_menu,
                            rig->main_window().eprom_menu}) {
            for (QAction* a : menu->actions()) {
                if (a->text() == QString::fromLatin1(c.menu_item)) {
                    item = a;
                }
            }
        }
        ASSERT_NE(item, nullptr);
        // The menu shows the item's keys beside it.
        EXPECT_EQ(item->shortcut(), keys);
        press(keys);
        EXPECT_TRUE(c.ran(*rig));
    }
}

TEST(Shortcuts, AnOpenEditIsCommittedBeforeTheCommand) {
    // Ctrl+Q with a changed byte still in the editor: the guard must see the
    // edit and ask, instead of ending the program without it.
    auto rig = loaded_rig();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), rig->main_window().hex_editor);
    const bool was_5a = rig->main_window().hex_editor->text() == QStringLiteral("5A");
    type_keys(was_5a ? QStringLiteral("A5") : QStringLiteral("5A"));
    press(QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_FALSE(rig->program_ended());
    EXPECT_TRUE(rig->quit_dialog_up());
    EXPECT_EQ(rig->image()[0], was_5a ? 0xA5 : 0x5A);
}

TEST(Shortcuts, FindIsStillThereAfterAFind) {
    // Find turns the page from its dialog, while the main window is
    // disabled; the menu item and Ctrl+G must come back with the window.
    auto rig = loaded_rig();
    MainWindow& main = rig->main_window();
    for (const char* address : {"300", "16"}) {
        SCOPED_TRACE(address);
        press(QKeySequence(QStringLiteral("Ctrl+G")));
        ASSERT_TRUE(rig->app->find_dialog->isVisible());
        type_keys(QString::fromLatin1(address));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        FilesRig::settle();
        ASSERT_FALSE(rig->app->find_dialog->isVisible());
        EXPECT_TRUE(main.find_action->isEnabled());
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        FilesRig::settle();
    }
}

TEST(PageKeys, WorkWhereverTheMainWindowHasTheFocus) {
    struct Case {
        const char* keys;
        int start_page;
        int page;
    };
    const Case cases[] = {
        {"PgDown", 3, 4},    {"PgUp", 3, 2},     {"Ctrl+Home", 3, 0},
        {"Ctrl+End", 3, 31}, {"PgDown", 31, 31}, {"PgUp", 0, 0},
    };
    for (const Case& c : cases) {
        for (const bool in_editor : {false, true}) {
            SCOPED_TRACE(std::string(c.keys) + " from page " + std::to_string(c.start_page) +
                         (in_editor ? ", in the cell editor" : ", on a toolbar button"));
            auto rig = loaded_rig();
            rig->main_window().show_rows_from(16 * (c.start_page));
            const std::uint8_t old_byte = rig->image()[256 * c.start_page];
            if (in_editor) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                ASSERT_EQ(QApplication::focusWidget(), rig->main_window().hex_editor);
                type_keys(QStringLiteral("E7"));
            } else {
                rig->main_window().load_button->setFocus();
                ASSERT_EQ(QApplication::focusWidget(), rig->main_window().load_button);
            }
            press(QKeySequence(QString::fromLatin1(c.keys)));
            EXPECT_EQ(rig->app->main_window->first_row() / 16, c.page);
            // An edit under way lands on its own address before the page turns.
            EXPECT_EQ(rig->image()[256 * c.start_page], in_editor ? 0xE7 : old_byte);
            EXPECT_FALSE(rig->main_window().hex_editor->isVisible());
        }
    }
}

void wheel(QWidget* grid, int delta) {
    const QPointF at = grid->rect().center();
    QWheelEvent event(at, grid->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid, &event);
}

TEST(CellEditor, EveryWayOutLeavesTheKeyboardInTheGrid) {
    // Whatever ends an edit, the keyboard stays in the grid it was edited
    // in. Qt hands the focus of the hidden editor to the next widget in the
    // tab chain, a page button, where Space would turn the page.
    struct Case {
        const char* name;
        std::function<void(FilesRig&, StringGrid*)> leave;
    };
    const Case cases[] = {
        {"PgDown", [](FilesRig&, StringGrid*) { press(QKeySequence(QStringLiteral("PgDown"))); }},
        {"Ctrl+Home",
         [](FilesRig&, StringGrid*) { press(QKeySequence(QStringLiteral("Ctrl+Home"))); }},
        {"Ctrl+S, save dialog cancelled",
         [](FilesRig& r, StringGrid*) {
             r.cancel_next();
             press(QKeySequence(QStringLiteral("Ctrl+S")));
         }},
        {"Data menu opened and closed",
         [](FilesRig& r, StringGrid*) {
             r.main_window().data_menu->popup(r.main_window().mapToGlobal(QPoint(10, 10)));
             FilesRig::settle();
             r.main_window().data_menu->close();
             FilesRig::settle();
         }},
        {"Next page button",
         [](FilesRig& r, StringGrid*) {
             QTest::mouseClick(r.main_window().next_page_button, Qt::LeftButton);
             FilesRig::settle();
         }},
        {"wheel", [](FilesRig&, StringGrid* grid) { wheel(grid, -120); }},
    };
    for (const Case& c : cases) {
        for (const bool hex : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (hex ? ", hex editor" : ", character editor"));
            auto rig = loaded_rig();
            rig->main_window().show_rows_from(16 * (3));
            StringGrid* grid = hex ? rig->main_window().hex_grid : rig->main_window().ascii_grid;
            QLineEdit* editor =
                hex ? rig->main_window().hex_editor : rig->main_window().ascii_editor;
            FilesRig::click_cell(grid, 3, 2);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            ASSERT_EQ(QApplication::focusWidget(), editor);
            c.leave(*rig, grid);
            EXPECT_FALSE(editor->isVisible());
            EXPECT_EQ(rig->main_window().focusWidget(), grid);
        }
    }
}

TEST(Wheel, TurnsThePagesOverEitherGrid) {
    auto rig = loaded_rig();
    MainWindow& main = rig->main_window();
    for (StringGrid* grid : {main.hex_grid, main.ascii_grid}) {
        SCOPED_TRACE(grid->accessibleName().toStdString());
        main.show_rows_from(16 * (5));
        wheel(grid, -120); // towards the user: on through the image
        EXPECT_EQ(rig->app->main_window->first_row() / 16, 6);
        wheel(grid, 240);
        EXPECT_EQ(rig->app->main_window->first_row() / 16, 4);
        // A touchpad's small steps add up to a notch.
        wheel(grid, -60);
        EXPECT_EQ(rig->app->main_window->first_row() / 16, 4);
        wheel(grid, -60);
        EXPECT_EQ(rig->app->main_window->first_row() / 16, 5);
    }
    // No page past the ends.
    main.show_rows_from(16 * (0));
    wheel(main.hex_grid, 120);
    EXPECT_EQ(rig->app->main_window->first_row() / 16, 0);
    main.last_page();
    wheel(main.hex_grid, -120);
    EXPECT_EQ(rig->app->main_window->first_row() / 16, 31);
}

TEST(CellEditor, EscapeAbandonsTheEdit) {
    for (const bool hex : {true, false}) {
        SCOPED_TRACE(hex ? "hex editor" : "character editor");
        auto rig = loaded_rig();
        MainWindow& main = rig->main_window();
        StringGrid* grid = hex ? main.hex_grid : main.ascii_grid;
        QLineEdit* editor = hex ? main.hex_editor : main.ascii_editor;
        FilesRig::click_cell(grid, 3, 2);
        const std::vector<std::uint8_t> before = rig->image();
        const QString cell_before = grid->cell(3, 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), editor);
        type_keys(hex ? QStringLiteral("00") : QStringLiteral("#"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        FilesRig::settle();
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), grid);
        EXPECT_EQ(rig->image(), before);
        EXPECT_TRUE(rig->app->image.data_saved);
        EXPECT_EQ(main.data_status_label->text(), QStringLiteral("DATA LOADED"));
        EXPECT_EQ(grid->cell(3, 2), cell_before);
        // The selection stays on the cell, so Enter edits it again.
        EXPECT_EQ(grid->col(), 3);
        EXPECT_EQ(grid->row(), 2);
    }
}

} // namespace
} // namespace tarvello::testing
