// Typing straight into the grids: runs of hex digits and of characters,
// with Backspace, Escape, Enter, a click elsewhere and the image's end.
// Keys go to the focused widget, as a user's do.

#include "tests/files_ui/files_rig.h"

#include "editor/image_view.h"
#include "editor/string_grid.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tarvello::testing {
namespace {

// Keys by name: "<bs>", "<esc>", "<enter>", "<click:col,row>" (a click on
// a cell of the same grid), anything else typed as text.
void send_keys(StringGrid* grid, const std::string& keys) {
    std::size_t at = 0;
    while (at < keys.size()) {
        if (keys[at] == '<') {
            const std::size_t end = keys.find('>', at);
            const std::string name = keys.substr(at + 1, end - at - 1);
            if (name == "bs") {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            } else if (name == "esc") {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            } else if (name == "enter") {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else if (name.rfind("click:", 0) == 0) {
                const int col = std::stoi(name.substr(6));
                const int row = std::stoi(name.substr(name.find(',') + 1));
                FilesRig::click_cell(grid, col, row);
            }
            at = end + 1;
            continue;
        }
        // Latin-1: "\xe9" is the character é.
        type_text(QApplication::focusWidget(),
                  QString(QChar(static_cast<char16_t>(static_cast<unsigned char>(keys[at])))));
        ++at;
    }
    FilesRig::settle();
}

TEST(TypingRun, FillsOneByteAfterAnotherOnEitherGrid) {
    struct Case {
        const char* name;
        bool hex;
        int start; // the cursor's offset before the keys
        const char* keys;
        std::map<int, int> bytes; // offsets changed and their values
        int cursor;               // afterwards
        const char* cell_text;    // what the cursor's hex cell shows, or nullptr
        // Bytes stored, each an edit of its own; -1: one for each byte
        // changed (a byte typed again is stored again).
        int edits = -1;
    };
    const Case cases[] = {
        {"two digits to a byte",
         true,
         35,
         "123456",
         {{35, 0x12}, {36, 0x34}, {37, 0x56}},
         38,
         nullptr},
        {"lower-case digits", true, 35, "c4", {{35, 0xC4}}, 36, nullptr},
        {"a first digit waits in its cell", true, 35, "7", {}, 35, "7_"},
        {"Enter stores a lone digit as 0X", true, 35, "7<enter>", {{35, 0x07}}, 35, nullptr},
        {"a click elsewhere ends the run",
         true,
         35,
         "12a<click:5,5>",
         {{35, 0x12}, {36, 0x0A}},
         85,
         nullptr},
        {"Backspace takes back a waiting digit", true, 35, "1<bs>ab", {{35, 0xAB}}, 36, nullptr},
        {"Backspace goes into the byte before", true, 35, "12<bs>5", {{35, 0x15}}, 36, nullptr, 2},
        {"Backspace stops at the run's start", true, 35, "<bs>12", {{35, 0x12}}, 36, nullptr},
        {"Escape abandons the byte being typed", true, 35, "123<esc>", {{35, 0x12}}, 36, nullptr},
        {"a letter past F is no digit", true, 35, "g", {}, 35, nullptr},
        {"the run turns the view past the last row",
         true,
         255,
         "a1b2",
         {{255, 0xA1}, {256, 0xB2}},
         257,
         nullptr},
        {"the image's last byte ends the run",
         true,
         8190,
         "11223344",
         {{8190, 0x11}, {8191, 0x22}},
         8191,
         nullptr},
        {"and Backspace comes back onto it",
         true,
         8190,
         "112233<bs>9",
         {{8190, 0x11}, {8191, 0x29}},
         8191,
         nullptr,
         3},
        {"one character to a byte",
         false,
         35,
         "Hi!",
         {{35, 'H'}, {36, 'i'}, {37, '!'}},
         38,
         nullptr},
        {"a hex digit is a character there", false, 35, "4", {{35, '4'}}, 36, nullptr},
        {"a space is a byte too", false, 35, " ", {{35, 0x20}}, 36, nullptr},
        {"any 8-bit character", false, 35, "\xe9", {{35, 0xE9}}, 36, nullptr},
        {"a space is no hex digit", true, 35, " ", {}, 35, nullptr},
        {"Backspace goes back a byte",
         false,
         35,
         "ab<bs>c",
         {{35, 'a'}, {36, 'c'}},
         37,
         nullptr,
         3},
        {"the image's end drops what follows",
         false,
         8190,
         "xyz",
         {{8190, 'x'}, {8191, 'y'}},
         8191,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilesRig rig;
        auto bytes = pattern(8192, 5);
        // No byte of the fixture holds a value the cases type.
        for (auto& b : bytes) {
            b = 0xEE;
        }
        rig.load(rig.write_file("chip.dat", bytes));
        MainWindow& main = rig.main_window();
        StringGrid* grid = c.hex ? main.hex_grid : main.ascii_grid;
        main.show_rows_from(c.start / 16 - 15 > 0 ? c.start / 16 - 15 : 0, c.start);
        grid->setFocus();
        FilesRig::settle();
        ASSERT_EQ(QApplication::focusWidget(), grid);
        send_keys(grid, c.keys);

        const std::vector<std::uint8_t> after = rig.image();
        for (int a = 0; a < 8192; ++a) {
            const auto it = c.bytes.find(a);
            ASSERT_EQ(after[static_cast<std::size_t>(a)], it == c.bytes.end() ? 0xEE : it->second)
                << "offset " << a;
        }
        EXPECT_EQ(main.view->cursor(), c.cursor);
        // Each byte stored is an edit of its own, and the image is unsaved.
        EXPECT_EQ(main.undo_stack->count(),
                  c.edits < 0 ? static_cast<int>(c.bytes.size()) : c.edits);
        EXPECT_EQ(rig.app->image.data_saved, c.bytes.empty());
        // The title follows the model's unsaved state.
        EXPECT_EQ(main.windowTitle().startsWith(QLatin1Char('*')), !c.bytes.empty())
            << main.windowTitle().toStdString();
        EXPECT_EQ(main.data_status_label->text(), c.bytes.empty()
                                                      ? QStringLiteral("DATA LOADED")
                                                      : QStringLiteral("DATA NOT SAVED"));
        // The cursor's cell is on the screen, in both grids.
        const int place = c.cursor - 16 * main.first_row();
        ASSERT_GE(place, 0);
        ASSERT_LT(place, 16 * main.view->rows_shown());
        for (StringGrid* g : {main.hex_grid, main.ascii_grid}) {
            EXPECT_EQ(g->col(), place % 16);
            EXPECT_EQ(g->row(), place / 16);
        }
        if (c.cell_text != nullptr) {
            EXPECT_EQ(main.hex_grid->cell(place % 16, place / 16),
                      QString::fromLatin1(c.cell_text));
        }
        EXPECT_FALSE(main.hex_editor->isVisible());
        EXPECT_FALSE(main.ascii_editor->isVisible());
    }
}

TEST(TypingRun, AnEditUnderWayIsStoredBeforeACommandAndTheGuardAsks) {
    FilesRig rig;
    rig.load(rig.write_file("chip.dat", pattern(8192)));
    MainWindow& main = rig.main_window();
    main.hex_grid->setFocus();
    FilesRig::settle();
    const std::uint8_t first = rig.image()[0];
    const char digit = first == 0x0C ? '9' : 'C';
    send_keys(main.hex_grid, std::string(1, digit));
    // Ctrl+Q with one digit typed: the byte is stored, so the guard asks.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    FilesRig::settle();
    EXPECT_TRUE(rig.quit_dialog_up());
    EXPECT_FALSE(rig.program_ended());
    EXPECT_EQ(rig.image()[0], digit == 'C' ? 0x0C : 0x09);
}

} // namespace
} // namespace tarvello::testing
