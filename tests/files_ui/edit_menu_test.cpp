// The Edit menu: Find with Find next and Find previous, Fill, Copy and
// Paste over a range selected with Shift and the mouse, and Undo and Redo
// of each change, with the grids showing every change at once. Keys go to
// the focused widget, as a user's do.

#include "tests/files_ui/files_rig.h"

#include "editor/edit_tools.h"
#include "editor/image_view.h"
#include "editor/search_dialog.h"
#include "editor/string_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <string>

namespace tarvello::testing {
namespace {

// Sends real key and mouse events to a running main window and checks the outcome in the image's
// bytes, in the view's cursor and range, and in the text of the hex grid. SetUp loads a known
// image and keeps a copy of it, and changes() reports how the image now differs from that copy.
// The cases of a table share one window and one image, so a case has to close its dialogs and
// messages and undo its edits before the next begins. Events are followed by settle(), so that
// checks see the window after it has reacted.
constexpr std::uint8_t fill_byte = 0xEE;

// 8192 bytes of 0xEE holding C3 00 E0 at 100 and 7000, "HELLO" at 5000 and
// C3 00 in the image's last two bytes; the hex grid has the keyboard.
class EditMenu : public ::testing::Test {
protected:
    // The marks are placed for the edges of a search: two full matches far apart, and a shortened
    // one that touches the end of the image.
    void SetUp() override {
        std::vector<std::uint8_t> bytes(8192, fill_byte);
        for (const std::size_t at : {100u, 7000u}) {
            bytes[at] = 0xC3;
            bytes[at + 1] = 0x00;
            bytes[at + 2] = 0xE0;
        }
        for (std::size_t k = 0; k < 5; ++k) {
            bytes[5000 + k] = static_cast<std::uint8_t>("HELLO"[k]);
        }
        // There is no room for E0 after these two, so C3 00 matches at 8190 but C3 00 E0 does not.
        // A search that read beyond the image would show up here.
        bytes[8190] = 0xC3;
        bytes[8191] = 0x00;
        // Copied once the marks are in and before the program sees the bytes. This is the
        // reference for changes(), so an edit to the marks has to go above this line.
        original = bytes;
        rig.load(rig.write_file("chip.dat", bytes));
        // key() sends to whichever widget has the focus, so the grid needs it before a test
        // presses anything.
        main().hex_grid->setFocus();
        FilesRig::settle();
    }

    MainWindow& main() { return rig.main_window(); }
    ImageView& view() { return *main().view; }
    SearchDialog& dialog() { return *main().edit_tools->search_dialog; }

    // After a dialog closes there may be no active window, and then no focus widget to send the
    // key to. The main window is activated first in that case; an open dialog keeps the keyboard.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        if (QApplication::activeWindow() == nullptr) {
            back_to_main();
        }
        QTest::keyClick(QApplication::focusWidget(), k, mods);
        FilesRig::settle();
    }
    // Rows hold 16 bytes. For offset 100 the view starts at row 6, offset 96, with the cursor on
    // 100 itself.
    void go_to(std::int32_t offset) { main().show_rows_from(offset / 16, offset); }
    // The bytes of the image against the fixture: where they differ.
    std::map<int, int> changes() const {
        // Keyed by offset with the new byte as value, so begin() is the lowest changed offset.
        // Both vectors are indexed by the image's size, so the image must not be longer than the
        // original.
        std::map<int, int> out;
        const auto now = rig.image();
        for (std::size_t k = 0; k < now.size(); ++k) {
            if (now[k] != original[k]) {
                out[static_cast<int>(k)] = now[k];
            }
        }
        return out;
    }
    // What the hex grid shows for `offset`, which must be in the view.
    QString shown(std::int32_t offset) {
        // Counted from the first byte on the screen: with 96 at the top, offset 100 is place 4,
        // column 4 of row 0, and offset 113 is place 17, column 1 of row 1.
        const std::int32_t place = offset - view().first_offset();
        return main().hex_grid->cell(place % 16, place / 16);
    }
    // The window manager gives the main window back its activation when a
    // dialog goes; the offscreen platform leaves that to the program.
    void back_to_main() {
        main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
        FilesRig::settle();
    }
    // Runs one search from Ctrl+F to Return and leaves the outcome to the caller. After a miss the
    // dialog is still up, and the caller has to close it with Escape.
    void search_with_dialog(const QString& pattern, bool text) {
        back_to_main();
        key(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(dialog().isVisible());
        (text ? dialog().text_choice : dialog().hex_choice)->setChecked(true);
        dialog().pattern_field->setFocus();
        // The field may still hold the pattern of the search before; with it selected, typing
        // replaces it.
        dialog().pattern_field->selectAll();
        type_text(QApplication::focusWidget(), pattern);
        key(Qt::Key_Return);
    }

    FilesRig rig;
    std::vector<std::uint8_t> original;
};

// Each case sets its own cursor, so the order of the cases does not matter. The search takes a
// match at the cursor itself, goes forward, and wraps to the start when nothing is left before the
// end.
TEST_F(EditMenu, FindFromTheCursorGoingRoundTheImage) {
    struct Case {
        const char* name;
        std::int32_t from;
        const char* pattern;
        bool text;
        std::int32_t found; // -1: not found
        const char* note;   // the message after the search, or nullptr
    };
    // From 7001 the pattern C3 00 E0 has no match ahead and wraps to 100, while the shorter C3 00
    // still finds 8190. From 8191 the byte is 00 with nothing behind it, so 00 E0 wraps to 101.
    // The last pattern agrees with the image for five bytes at 100 and fails on the sixth, which
    // is EE.
    const Case cases[] = {
        {"hex from the start", 0, "C3 00 E0", false, 100, nullptr},
        {"hex written without spaces", 0, "c300e0", false, 100, nullptr},
        {"the match under the cursor", 100, "C3 00 E0", false, 100, nullptr},
        {"on from the cursor", 101, "C3 00 E0", false, 7000, nullptr},
        {"round past the end", 7001, "C3 00 E0", false, 100,
         "Passed the end, found from the start"},
        {"text", 0, "HELLO", true, 5000, nullptr},
        {"a match in the image's last bytes", 7001, "C3 00", false, 8190, nullptr},
        {"never past the image's end", 8191, "00 E0", false, 101,
         "Passed the end, found from the start"},
        {"not found", 0, "C3 00 E0 EE EE C3", false, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        go_to(c.from);
        search_with_dialog(QString::fromLatin1(c.pattern), c.text);
        if (c.found < 0) {
            // The dialog stays with the reason; nothing moves.
            EXPECT_TRUE(dialog().isVisible());
            EXPECT_EQ(dialog().note_label->text(), QStringLiteral("Not found"));
            EXPECT_EQ(view().cursor(), c.from);
            key(Qt::Key_Escape);
            EXPECT_FALSE(dialog().isVisible());
            continue;
        }
        EXPECT_FALSE(dialog().isVisible());
        EXPECT_EQ(view().cursor(), c.found);
        // The match is selected, and on the screen.
        const auto length = static_cast<std::int32_t>(dialog().last_pattern().size());
        // The range includes its last byte: three bytes found at 100 give 100 to 102. The length
        // comes from the pattern the dialog kept, so spaces in the typed text do not count.
        EXPECT_EQ(view().range_first(), c.found);
        EXPECT_EQ(view().range_last(), c.found + length - 1);
        // This checks the first byte of the match against the rows on the screen, not the whole
        // match.
        EXPECT_GE(c.found, view().first_offset());
        EXPECT_LT(c.found, view().first_offset() + 16 * view().rows_shown());
        // Checked both ways: a wrapped search must say so, and a plain one must not put up a
        // message.
        EXPECT_EQ(rig.message_up(), c.note != nullptr);
        if (c.note != nullptr) {
            EXPECT_EQ(rig.message_caption(), QStringLiteral("FIND"));
            EXPECT_EQ(rig.message_text(), QString::fromLatin1(c.note));
            rig.press_message_ok();
            FilesRig::settle();
        }
        EXPECT_TRUE(changes().empty());
    }
}

// Unlike the dialog's search, F3 has to leave the match under the cursor behind, or it would find
// 100 again and again.
TEST_F(EditMenu, FindNextAndPreviousStepThroughTheMatches) {
    // F3 before any search asks what to find.
    key(Qt::Key_F3);
    ASSERT_TRUE(dialog().isVisible());
    key(Qt::Key_Escape);

    search_with_dialog(QStringLiteral("C3 00"), false);
    EXPECT_EQ(view().cursor(), 100);
    // Each step goes on from where the last one ended, so their order matters. Forward from 8190
    // wraps to 100, and Shift+F3 from there wraps back to 8190.
    const struct {
        Qt::KeyboardModifiers mods;
        std::int32_t found;
        const char* note;
    } steps[] = {
        {Qt::NoModifier, 7000, nullptr},
        {Qt::NoModifier, 8190, nullptr},
        {Qt::NoModifier, 100, "Passed the end, found from the start"},
        {Qt::ShiftModifier, 8190, "Passed the start, found from the end"},
        {Qt::ShiftModifier, 7000, nullptr},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.found);
        key(Qt::Key_F3, step.mods);
        EXPECT_EQ(view().cursor(), step.found);
        EXPECT_EQ(rig.message_up(), step.note != nullptr);
        if (step.note != nullptr) {
            EXPECT_EQ(rig.message_text(), QString::fromLatin1(step.note));
            rig.press_message_ok();
            FilesRig::settle();
        }
    }
}

// Each case runs the same course: select a range, apply the tool, compare the whole image, then
// undo, redo and undo again. Comparing all differences also catches a byte written outside the
// range.
TEST_F(EditMenu, FillCopyAndPasteAtTheEdgesEachOneUndoableStep) {
    enum class Tool { fill, paste_bytes, paste_text };
    struct Case {
        const char* name;
        std::int32_t from;
        int shift_rights; // the range: from the cursor, Shift+Right this often
        Tool tool;
        QByteArray data;          // the byte to fill with (hex) or the clipboard's
        std::map<int, int> bytes; // what changes
        const char* note;         // the message, or nullptr
    };
    // Pasting three bytes at 8190 leaves room for two, since the last offset is 8191, or $1FFF: 1
    // and 2 are written, 3 is dropped and the message tells of it. Fill at the same place is cut
    // without a message, because the range itself cannot reach past the end.
    const Case cases[] = {
        {"fill a range", 10, 3, Tool::fill, "00", {{10, 0}, {11, 0}, {12, 0}, {13, 0}}, nullptr},
        {"fill the cursor's byte alone", 10, 0, Tool::fill, "5a", {{10, 0x5A}}, nullptr},
        {"fill at the image's end",
         8190,
         5,
         Tool::fill,
         "11",
         {{8190, 0x11}, {8191, 0x11}},
         nullptr},
        {"paste bytes",
         20,
         0,
         Tool::paste_bytes,
         QByteArray("\x01\x02\x03", 3),
         {{20, 1}, {21, 2}, {22, 3}},
         nullptr},
        {"paste cut at the image's end",
         8190,
         0,
         Tool::paste_bytes,
         QByteArray("\x01\x02\x03", 3),
         {{8190, 1}, {8191, 2}},
         "Pasted 2 of 3 bytes: the image ends at $1FFF"},
        {"paste hex text",
         20,
         0,
         Tool::paste_text,
         "12 34\nAB",
         {{20, 0x12}, {21, 0x34}, {22, 0xAB}},
         nullptr},
        {"paste text that is no hex",
         20,
         0,
         Tool::paste_text,
         "hello",
         {},
         "The clipboard holds no hex bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        go_to(c.from);
        // Three presses from 10 select 10 to 13, four bytes. At 8190 the first press reaches 8191
        // and the other four have nowhere to go, which leaves two bytes.
        for (int k = 0; k < c.shift_rights; ++k) {
            key(Qt::Key_Right, Qt::ShiftModifier);
        }
        // The index is compared, not the count: a step undone at the end of a case stays on the
        // stack for redo until the next push discards it.
        const int steps_before = main().undo_stack->index();
        switch (c.tool) {
        case Tool::fill: {
            main().fill_action->trigger();
            FilesRig::settle();
            // Fetched after the action has run. The trigger returns with the dialog still open, so
            // the test can fill it in from here without a timer.
            QInputDialog* fill = main().edit_tools->fill_dialog;
            ASSERT_NE(fill, nullptr);
            ASSERT_TRUE(fill->isVisible());
            fill->setTextValue(QString::fromLatin1(c.data));
            fill->accept();
            break;
        }
        case Tool::paste_bytes: {
            // The clipboard takes ownership of this object, so it is not deleted here.
            auto* data = new QMimeData;
            data->setData(QStringLiteral("application/octet-stream"), c.data);
            QApplication::clipboard()->setMimeData(data);
            key(Qt::Key_V, Qt::ControlModifier);
            break;
        }
        case Tool::paste_text:
            // Setting text replaces the whole clipboard, so the bytes of an earlier case cannot be
            // pasted instead.
            QApplication::clipboard()->setText(QString::fromLatin1(c.data));
            key(Qt::Key_V, Qt::ControlModifier);
            break;
        }
        FilesRig::settle();
        EXPECT_EQ(changes(), c.bytes);
        EXPECT_EQ(rig.message_up(), c.note != nullptr);
        if (c.note != nullptr) {
            EXPECT_TRUE(rig.message_text().startsWith(QString::fromLatin1(c.note)))
                << rig.message_text().toStdString();
            rig.press_message_ok();
            FilesRig::settle();
        }
        // A refused paste must not leave an empty step behind, and with no step of its own the
        // case has nothing to undo below.
        if (c.bytes.empty()) {
            EXPECT_EQ(main().undo_stack->index(), steps_before);
            continue;
        }
        // One step, shown at once; undone and redone as a whole.
        EXPECT_EQ(main().undo_stack->index(), steps_before + 1);
        const int first = c.bytes.begin()->first;
        EXPECT_EQ(shown(first), QString::asprintf("%02X", c.bytes.begin()->second));
        EXPECT_EQ(rig.main_window().data_status_label->text(), QStringLiteral("DATA NOT SAVED"));
        EXPECT_TRUE(main().windowTitle().startsWith(QStringLiteral("*chip.dat")))
            << main().windowTitle().toStdString();
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(changes().empty());
        EXPECT_EQ(shown(first),
                  QString::asprintf("%02X", original[static_cast<std::size_t>(first)]));
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(changes(), c.bytes);
        EXPECT_EQ(shown(first), QString::asprintf("%02X", c.bytes.begin()->second));
        // Takes the change back once more, so that the next case starts from the original bytes.
        key(Qt::Key_Z, Qt::ControlModifier);
    }
}

// Covers both ways to make a range with the mouse, in both grids, and both clipboard formats.
TEST_F(EditMenu, CopyPutsTheRangeOnTheClipboardAsHexTextAndBytes) {
    // A range dragged with the mouse, and one made with Shift and a click.
    StringGrid* hex = main().hex_grid;
    go_to(96);
    const QPoint start = hex->cell_rect(4, 0).center();
    QTest::mousePress(hex, Qt::LeftButton, {}, start);
    // Built by hand so that the move carries the left button as held down, which is what makes it
    // a drag. The button that caused the event is none, as for any mouse move.
    QMouseEvent move(QEvent::MouseMove, hex->cell_rect(6, 0).center(),
                     hex->mapToGlobal(hex->cell_rect(6, 0).center()), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(hex, &move);
    QTest::mouseRelease(hex, Qt::LeftButton, {}, hex->cell_rect(6, 0).center());
    EXPECT_EQ(view().range_first(), 100);
    EXPECT_EQ(view().range_last(), 102);
    key(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("C3 00 E0"));
    // The length is given because the second byte is 0, where a plain C string would end.
    EXPECT_EQ(data->data(QStringLiteral("application/octet-stream")),
              QByteArray("\xC3\x00\xE0", 3));

    // Shift and a click in the character grid selects from the cursor.
    FilesRig::click_cell(main().ascii_grid, 0, 0);
    // The plain click put the cursor on 96. Column 1 of row 1 is 96 + 16 + 1 = 113, and both ends
    // count, so the copy is 18 bytes.
    QTest::mouseClick(main().ascii_grid, Qt::LeftButton, Qt::ShiftModifier,
                      main().ascii_grid->cell_rect(1, 1).center());
    EXPECT_EQ(view().range_first(), 96);
    EXPECT_EQ(view().range_last(), 113);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()
                  ->mimeData()
                  ->data(QStringLiteral("application/octet-stream"))
                  .size(),
              18);
    EXPECT_TRUE(changes().empty());
}

// Four digits make two bytes, and each byte is an undo step of its own.
TEST_F(EditMenu, UndoAndRedoOfTypedBytesAndANewImageForgetsThem) {
    go_to(40);
    type_text(QApplication::focusWidget(), QStringLiteral("1234"));
    FilesRig::settle();
    EXPECT_EQ(changes(), (std::map<int, int>{{40, 0x12}, {41, 0x34}}));
    // While a chip loop runs the image stays as the loop found it.
    rig.app->operation_running = true;
    // The key must do nothing now, yet keep the step: the same key takes back offset 41 once the
    // flag is cleared.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(changes(), (std::map<int, int>{{40, 0x12}, {41, 0x34}}));
    rig.app->operation_running = false;
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(changes(), (std::map<int, int>{{40, 0x12}}));
    EXPECT_EQ(shown(41), QStringLiteral("EE"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(changes().empty());
    // Loading the file is not a step, so undo ends at the image as it was loaded.
    EXPECT_FALSE(main().undo_action->isEnabled());
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(changes(), (std::map<int, int>{{40, 0x12}}));
    EXPECT_EQ(shown(40), QStringLiteral("12"));
    // A new image: nothing of the old one can be undone into it.
    rig.app->image.data_saved = true;
    // At this point one step is done and one undone, so Undo and Redo both have something to lose.
    // Offset 40 also exists in the new image, where a leftover step could still write.
    rig.load(rig.write_file("other.dat", std::vector<std::uint8_t>(256, 0x77)));
    EXPECT_FALSE(main().undo_action->isEnabled());
    EXPECT_FALSE(main().redo_action->isEnabled());
}

} // namespace
} // namespace tarvello::testing
