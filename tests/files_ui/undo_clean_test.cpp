// Undo and redo against the image's saved state: the undo stack's clean
// point is where the image was loaded, read or last saved, and reaching it
// again counts the image as saved (title, status, the quit guard), as in
// hex editors of today. Keys go to the focused widget, as a user's do.

#include "tests/files_ui/files_rig.h"

#include "editor/string_grid.h"
#include "shell/quit_dialog.h"
#include "widgets/ui_style.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace tarvello::testing {
namespace {

// A program with a simulated board, driven by keys as a user drives it.
class Editor {
public:
    MainWindow& main() { return rig.main_window(); }
    // The window manager gives the main window back its activation when a
    // dialog goes; the offscreen platform leaves that to the program.
    void back_to_main() {
        if (QApplication::activeWindow() != &main()) {
            main().activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
            FilesRig::settle();
        }
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        back_to_main();
        QTest::keyClick(QApplication::focusWidget(), k, mods);
        FilesRig::settle();
    }
    void undo() { key(Qt::Key_Z, Qt::ControlModifier); }
    void redo() { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
    // Two hex digits typed on the hex grid: one byte stored, one step.
    void type_byte(const QString& digits) {
        back_to_main();
        main().hex_grid->setFocus();
        type_text(QApplication::focusWidget(), digits);
        FilesRig::settle();
    }
    void load_fixture() {
        rig.load(rig.write_file("chip.dat", std::vector<std::uint8_t>(64, 0x11)));
    }

    void expect_saved(const QString& status) {
        EXPECT_FALSE(main().windowTitle().startsWith(QLatin1Char('*')))
            << main().windowTitle().toStdString();
        EXPECT_EQ(main().data_status_label->text(), status);
        EXPECT_EQ(main().data_status_label->palette().color(QPalette::Window), colour_green);
        EXPECT_FALSE(rig.app->image.unsaved_edits());
        EXPECT_FALSE(main().data_size_label->toolTip().contains(QStringLiteral("(edited)")));
    }
    void expect_unsaved() {
        EXPECT_TRUE(main().windowTitle().startsWith(QLatin1Char('*')))
            << main().windowTitle().toStdString();
        EXPECT_EQ(main().data_status_label->text(), QStringLiteral("DATA NOT SAVED"));
        EXPECT_EQ(main().data_status_label->palette().color(QPalette::Window), colour_red);
        EXPECT_TRUE(rig.app->image.unsaved_edits());
    }

    FilesRig rig{true};
};

// Whatever made the clean point (a load, a chip read, a save), undoing the
// edits after it shows the status it showed then, and Exit ends at once;
// redoing asks again, even after the guard was answered Cancel.
TEST(UndoClean, UndoToTheCleanPointCountsAsSavedAndRedoAsUnsaved) {
    struct Case {
        const char* name;
        std::function<void(Editor&)> make_clean_point;
        QString status;
    };
    const Case cases[] = {
        {"a load", [](Editor& t) { t.load_fixture(); }, QStringLiteral("DATA LOADED")},
        {"a chip read",
         [](Editor& t) {
             t.rig.read_chip();
             if (t.rig.message_up()) {
                 t.rig.press_message_ok();
             }
         },
         QStringLiteral("Data loaded")},
        {"a save after an edit",
         [](Editor& t) {
             t.load_fixture();
             t.type_byte(QStringLiteral("A5"));
             t.rig.save(t.rig.path("saved.dat"));
         },
         QStringLiteral("DATA SAVED")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor t;
        c.make_clean_point(t);
        ASSERT_TRUE(t.rig.app->image.data_loaded);
        t.expect_saved(c.status);

        t.type_byte(QStringLiteral("5A"));
        t.type_byte(QStringLiteral("5B"));
        t.expect_unsaved();
        t.undo();
        t.expect_unsaved();
        t.undo();
        t.expect_saved(c.status);

        t.redo();
        t.expect_unsaved();
        t.main().exit_button->click();
        ASSERT_TRUE(t.rig.quit_dialog_up());
        t.rig.app->quit_dialog->cancel_button->click();
        ASSERT_FALSE(t.rig.program_ended());

        t.undo();
        t.expect_saved(c.status);
        t.main().exit_button->click();
        EXPECT_FALSE(t.rig.quit_dialog_up());
        EXPECT_TRUE(t.rig.program_ended());
    }
}

// An image loaded; the tests write the rest.
class UndoCleanAfterLoad : public ::testing::Test, public Editor {
protected:
    void SetUp() override { load_fixture(); }
};

// Edits after an undo past the save drop the step the save came after:
// no state of the stack is the saved file any more, so the image stays
// unsaved, even back at the bytes that were loaded, until the next save.
TEST_F(UndoCleanAfterLoad, EditsAfterUndoingPastASaveStayUnsavedUntilTheNextSave) {
    type_byte(QStringLiteral("A5"));
    rig.save(rig.path("saved.dat"));
    expect_saved(QStringLiteral("DATA SAVED"));
    undo();
    expect_unsaved();
    type_byte(QStringLiteral("5A"));
    expect_unsaved();
    undo();
    expect_unsaved();
    main().exit_button->click();
    EXPECT_TRUE(rig.quit_dialog_up());
    rig.app->quit_dialog->cancel_button->click();

    rig.save(rig.path("saved.dat"));
    expect_saved(QStringLiteral("DATA SAVED"));
    redo();
    expect_unsaved();
    undo();
    expect_saved(QStringLiteral("DATA SAVED"));
}

// A save that fails keeps the clean point where the image last was safe.
TEST_F(UndoCleanAfterLoad, AFailedSaveLeavesTheCleanPointWhereItWas) {
    type_byte(QStringLiteral("A5"));
    rig.save(rig.path("no/such/folder/saved.dat"));
    ASSERT_TRUE(rig.message_up());
    rig.press_message_ok();
    type_byte(QStringLiteral("5A"));
    undo();
    expect_unsaved();
    undo();
    expect_saved(QStringLiteral("DATA LOADED"));
}

} // namespace
} // namespace tarvello::testing
