/*
 * Drives the dialog that reads a chip into the image, and checks the number fields of both the
 * read and the write dialog. The read tests put bytes in the simulated chip or load an image,
 * start the read through the main window, then look at the image, the widgets and what rig.watch
 * recorded while the loop ran. The read is over when the OK click returns, so the results are
 * checked without waiting. The verify box is on at first, so a successful read passes over the
 * chip twice and leaves a message, which has to be closed before the same rig goes on.
 */
#include "operations/read_dialog.h"

#include "editor/string_grid.h"
#include "operations/progress_window.h"
#include "operations/write_dialog.h"
#include "shell/main_window.h"
#include "tests/operations_ui/ui_rig.h"
#include "widgets/ui_style.h"

#include "image/formats/checksum.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tarvello::testing {
namespace {

// The range starts at 4096 so that chip address and image offset differ: the byte at chip address
// 4096 + i has to arrive at data_buffer[i].
TEST(ReadDialog, ReadsTheRangeToOffsetZeroAndShowsItAsLoaded) {
    UiRig rig;
    const auto chip = pattern(256);
    for (std::int32_t i = 0; i < 256; ++i) {
        rig.board->set_chip_byte(4096 + i, chip[static_cast<std::size_t>(i)]);
    }
    rig.read(QStringLiteral("4096"), QStringLiteral("256"));

    MainWindow& main = *rig.app->main_window;
    EXPECT_FALSE(rig.app->read_dialog->isVisible());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(std::equal(chip.begin(), chip.end(), rig.app->image.data_buffer));
    EXPECT_EQ(rig.app->image.data_size, 256);
    EXPECT_TRUE(rig.app->image.data_loaded);
    // Bytes fresh from the chip count as saved: the read leaves no unsaved change behind.
    EXPECT_TRUE(rig.app->image.data_saved);
    EXPECT_EQ(main.data_status_label->text(), QStringLiteral("Data loaded"));
    EXPECT_EQ(main.data_status_label->palette().color(QPalette::Window), colour_green);
    EXPECT_EQ(main.data_status_label->palette().color(QPalette::WindowText), colour_lime);
    EXPECT_EQ(main.data_size_label->text(), QStringLiteral("256"));
    // These controls need an image, so they show that the window noticed the load and not only
    // that the bytes arrived.
    for (QPushButton* b : {main.save_button, main.write_button, main.compare_button}) {
        EXPECT_TRUE(b->isEnabled()) << b->toolTip().toStdString();
    }
    for (QAction* a : {main.save_action, main.compare_action, main.write_action}) {
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    }
    EXPECT_TRUE(main.hex_grid->isEnabled());
    EXPECT_TRUE(main.ascii_grid->isEnabled());
    // The integer division accepts a first row of 0 to 15, so the check asks for the first sixteen
    // bytes and not for an exact value.
    EXPECT_EQ(rig.app->main_window->first_row() / 16, 0);
    // The step is tested on the chip address, not on the bytes done; the
    // read goes over the range twice.
    EXPECT_EQ(rig.watch->reported(),
              (std::vector<std::int32_t>{4100, 4200, 4300, 4100, 4200, 4300}));
    // Everything the loop switched on has to be off again, or the next command would find the
    // program still busy.
    EXPECT_FALSE(rig.app->progress_window->isVisible());
    EXPECT_FALSE(screen_cursor_busy());
    EXPECT_FALSE(rig.app->operation_running);
    // A verified read says so, with the checksums of what it read.
    ASSERT_TRUE(rig.message_up());
    EXPECT_EQ(rig.message_caption(), QStringLiteral("READ EPROM"));
    EXPECT_EQ(rig.message_text(),
              QStringLiteral("Read 256 bytes: verified (2 reads agree)\n") +
                  QString::fromStdString(checksum_text(image_checksums(chip.data(), 256))));
    // The watch noted this when the message came up. Looking at the window now could not tell
    // whether it was hidden before the message or after it.
    EXPECT_FALSE(rig.watch->progress_visible_at_message);
}

// Nothing is typed here. Return alone has to read from address 0 for 65536 bytes, so both the
// default values and the default button are tested.
TEST(ReadDialog, DefaultsReadTheWholeChip) {
    UiRig rig;
    const auto chip = pattern(65536, 7);
    for (std::int32_t i = 0; i < 65536; ++i) {
        rig.board->set_chip_byte(i, chip[static_cast<std::size_t>(i)]);
    }
    rig.app->main_window->read_command();
    press_key_in(rig.app->read_dialog.get(), Qt::Key_Return);
    EXPECT_EQ(rig.app->image.data_size, 65536);
    EXPECT_TRUE(std::equal(chip.begin(), chip.end(), rig.app->image.data_buffer));
    EXPECT_EQ(rig.app->main_window->data_size_label->text(), QStringLiteral("65536"));
}

// The first range is 0 to 249, which holds the multiples 0, 100 and 200; the two passes report
// them one after the other.
TEST(ReadDialog, ProgressReportsOnlyOnMultiplesOfTheStep) {
    UiRig rig;
    rig.read(QStringLiteral("0"), QStringLiteral("250"));
    EXPECT_EQ(rig.watch->reported(), (std::vector<std::int32_t>{0, 100, 200, 0, 100, 200}));
    rig.press_message_ok();
    // Without this the reports of the first read would still be in the record, and the check for
    // no reports would fail.
    rig.watch->clear();
    // 5 .. 54 holds no multiple of 100: the label keeps its last text.
    rig.read(QStringLiteral("5"), QStringLiteral("50"));
    EXPECT_TRUE(rig.watch->reported().empty());
    EXPECT_EQ(rig.app->progress_window->address_label->text(), QStringLiteral("200"));
    EXPECT_EQ(rig.app->image.data_size, 50);
}

// The start is checked first, then the count against what is left of the chip after that start.
// The cases that fail also check that the dialog is locked behind its message and can be used
// again afterwards.
TEST(ReadDialog, BadFieldsRaiseTheirMessageAndHandTheFocusBack) {
    struct Case {
        const char* start;
        const char* count;
        const char* message; // nullptr: accepted
        // Tells which field gets the focus back; it has no meaning for the accepted cases.
        bool count_at_fault;
    };
    // A 2764: addresses 0 .. 8191.
    const char* const S = "Invalid Start address: 0 to 8191, or $0000 to $1FFF";
    // This text fits start 0 only. For other starts the upper limit is 8192 minus the start, so
    // those cases spell out their own message.
    const char* const N = "Invalid number of bytes: 1 to 8192, or $0001 to $2000";
    // Start 100 leaves 8192 - 100 = 8092 bytes, or $1F9C; start 8191 leaves exactly 1. The last
    // two cases sit on the limits and must be accepted.
    const Case cases[] = {
        {"8192", "1", S, false},
        {"8192", "0", S, false}, // the count is not looked at
        {"", "8192", S, false},  // an emptied field
        {"99999", "1", S, false},
        {"8191", "2", "Invalid number of bytes: 1 to 1, or $0001 to $0001", true},
        {"0", "0", N, true},
        {"0", "8193", N, true},
        {"100", "", "Invalid number of bytes: 1 to 8092, or $0001 to $1F9C", true},
        {"8191", "1", nullptr, false},
        {"0", "8192", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.count);
        // A new rig for each case keeps the image, the paints and the pulse count of one case out
        // of the next.
        UiRig rig(ChipType::eprom_2764);
        // A known image of 100 bytes is there beforehand, so a read that should not have happened
        // shows in its size or its bytes.
        const auto before = pattern(100);
        rig.load_image(before);
        rig.read(QString::fromLatin1(c.start), QString::fromLatin1(c.count));
        ReadDialog& dialog = *rig.app->read_dialog;
        // An accepted case also ends with a message, but it is the report of the read. The dialog
        // is closed by then, so the checks on correcting a field do not apply.
        if (c.message == nullptr) {
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_TRUE(rig.message_text().startsWith(QStringLiteral("Read ")))
                << rig.message_text().toStdString();
            EXPECT_EQ(rig.app->image.data_size, QString::fromLatin1(c.count).toInt());
            continue;
        }
        ASSERT_TRUE(rig.message_up());
        EXPECT_EQ(rig.message_caption(), QStringLiteral("READ EPROM"));
        EXPECT_EQ(rig.message_text(), QString::fromLatin1(c.message));
        // Only the note of where the focus should go is checked here; the focus itself moves when
        // the message is closed, and is checked after that.
        EXPECT_EQ(rig.app->focus_return,
                  c.count_at_fault ? FocusField::read_count : FocusField::read_start);
        // The dialog stays open but takes no input while the message is up.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.isEnabled());
        EXPECT_FALSE(rig.app->main_window->isEnabled());
        // Escape normally cancels this dialog. While the message is up the key must have no
        // effect, or the user would lose the entries to be corrected.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        // Nothing was read.
        EXPECT_EQ(rig.app->image.data_size, 100);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), rig.app->image.data_buffer));
        // No pulse and no paint of the address label: the bad entry was caught before the loop
        // touched the board or the progress window.
        EXPECT_EQ(rig.board->pulse_requests(), 0u);
        EXPECT_EQ(rig.watch->address_paints.size(), 0);

        rig.press_message_ok();
        EXPECT_FALSE(rig.message_up());
        EXPECT_TRUE(dialog.isEnabled());
        EXPECT_EQ(dialog.focusWidget(), c.count_at_fault ? dialog.count_field : dialog.start_field);
        // Corrected, the same dialog reads.
        type_into(dialog.start_field, QStringLiteral("0"));
        type_into(dialog.count_field, QStringLiteral("16"));
        // The count goes from 8192 or less to 16 in the same dialog, which shows that the refused
        // attempt left nothing behind that blocks a read.
        dialog.ok_button->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(rig.app->image.data_size, 16);
    }
}

// The read cases on the simulated board, started as a user starts the
// program to rehearse them: the words, and the bytes the image keeps.
TEST(ReadDialog, VerifiedReadCasesOnTheSimulatedBoard) {
    // Each entry of faults becomes one --sim-fault argument. chip_bytes_kept says whether the
    // image can be compared with the chip; where it is false, the long list of cells is checked
    // instead.
    struct Case {
        const char* name;
        QStringList faults;
        const char* words; // the message starts so
        bool chip_bytes_kept;
    };
    // The expected words stop where the text starts to vary: before the checksum, before the value
    // an unstable cell gave, and, with every cell unstable, before the number of cells.
    const Case cases[] = {
        {"a stable chip", {}, "Read 8192 bytes: verified (2 reads agree)\nCRC-32 ", true},
        {"one unstable cell",
         {QStringLiteral("unstable=0x100")},
         "Read 8192 bytes, 1 cell unstable: $0100 read $",
         true},
        {"several",
         {QStringLiteral("unstable=0x100"), QStringLiteral("unstable=0x200")},
         "Read 8192 bytes, 2 cells unstable \u2014 check the chip's seating and the board's "
         "power:\n$0100 read $",
         true},
        {"every cell, as with no chip seated",
         {QStringLiteral("all-unstable")},
         "Read 8192 bytes, ",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList arguments{QStringLiteral("--simulate"), QStringLiteral("--sim-chip"),
                              QStringLiteral("2764")};
        for (const QString& fault : c.faults) {
            arguments << QStringLiteral("--sim-fault") << fault;
        }
        // The rig is built from command line arguments here, so the path from the options to the
        // simulated board is tested too.
        UiRig rig(arguments, ChipType::eprom_2764);
        ASSERT_NE(rig.board, nullptr);
        const auto chip = pattern(8192, 5);
        for (std::int32_t a = 0; a < 8192; ++a) {
            rig.board->set_chip_byte(a, chip[static_cast<std::size_t>(a)]);
        }
        rig.read(QStringLiteral("0"), QStringLiteral("8192"));
        ASSERT_TRUE(rig.message_up());
        const std::string text = rig.message_text().toStdString();
        EXPECT_TRUE(text.starts_with(c.words)) << text;
        // An unstable read still gives the bytes: the image is adopted.
        EXPECT_EQ(rig.app->image.data_size, 8192);
        EXPECT_TRUE(rig.app->image.data_loaded);
        if (c.chip_bytes_kept) {
            for (std::int32_t a = 0; a < 8192; ++a) {
                // These two addresses are left out in every case, because an unstable cell has no
                // fixed value to compare. The assertion stops at the first wrong byte instead of
                // printing thousands of failures.
                if (a != 0x100 && a != 0x200) {
                    ASSERT_EQ(rig.app->image.data_buffer[a], chip[static_cast<std::size_t>(a)])
                        << a;
                }
            }
        }
        // The advice on seating and power belongs to every unstable result, even a single cell,
        // where it comes after the cell instead of before the list.
        if (!c.faults.isEmpty()) {
            EXPECT_TRUE(text.find(" \u2014 check the chip's seating and the board's power") !=
                        std::string::npos);
        }
        // Only the case with every cell unstable gets past this line: the stable chip has no
        // faults, "several" has two, and the single cell keeps its bytes.
        if (c.faults.size() != 1 || c.chip_bytes_kept) {
            continue;
        }
        // Every cell: the window lists 16 and how many more.
        // The header, 16 cells, "and N more", the checksums.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 18) << text;
        // The leading line break makes sure that the remainder has a line of its own after the
        // listed cells.
        EXPECT_NE(text.find("\nand "), std::string::npos);
    }
}

// "Verify (read twice)" is on at first; turned off, the read is the single
// read of old (one pass, no words), and the choice is remembered.
TEST(ReadDialog, TheVerifyBoxChoosesThePassesAndIsRemembered) {
    // The dialog is one object that is shown again and again, so this reference stays good for
    // both openings.
    UiRig rig;
    ReadDialog& dialog = *rig.app->read_dialog;
    rig.app->main_window->read_command();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.verify_box->isChecked());
    // By keyboard: Tab to the box, Space turns it off.
    for (int i = 0; i < 4; ++i) {
        // The count of four depends on the tab order and on where the focus starts. A control
        // added ahead of the box changes it, and the assertion after the loop then fails.
        press_key_in(&dialog, Qt::Key_Tab);
    }
    ASSERT_EQ(dialog.focusWidget(), dialog.verify_box);
    press_key_in(&dialog, Qt::Key_Space);
    EXPECT_FALSE(dialog.verify_box->isChecked());
    // The setting follows the box at once, before OK is pressed.
    EXPECT_FALSE(rig.app->settings.verified_reads());
    type_into(dialog.count_field, QStringLiteral("250"));
    dialog.ok_button->click();
    // One pass over 0 to 249 gives three reports; with the box on, the same range gives six.
    EXPECT_EQ(rig.watch->reported(), (std::vector<std::int32_t>{0, 100, 200}));
    EXPECT_FALSE(rig.message_up());
    EXPECT_EQ(rig.app->image.data_size, 250);

    // Shown again, the box is as the user left it.
    rig.app->main_window->read_command();
    EXPECT_FALSE(dialog.verify_box->isChecked());
    dialog.verify_box->setChecked(true);
    // Turned on again, the setting changes just as quickly, and the dialog is then left by Cancel
    // without a read.
    EXPECT_TRUE(rig.app->settings.verified_reads());
    dialog.cancel_button->click();
}

// Both ways out run on the same rig, so the second round also shows that the dialog opens normally
// after a cancel.
TEST(ReadDialog, CancelAndEscapeReadNothing) {
    UiRig rig;
    for (const bool by_escape : {false, true}) {
        rig.app->main_window->read_command();
        EXPECT_FALSE(rig.app->main_window->isEnabled());
        // close() returns false when the window refuses the close event. The dialog can be left
        // only through its own buttons and keys, which also enable the main window again.
        EXPECT_FALSE(rig.app->read_dialog->close()); // no close box
        EXPECT_TRUE(rig.app->read_dialog->isVisible());
        if (by_escape) {
            press_key_in(rig.app->read_dialog.get(), Qt::Key_Escape);
        } else {
            rig.app->read_dialog->cancel_button->click();
        }
        EXPECT_FALSE(rig.app->read_dialog->isVisible());
        EXPECT_TRUE(rig.app->main_window->isEnabled());
        EXPECT_FALSE(rig.app->image.data_loaded);
    }
}

// The image block could not be allocated, so there is nowhere to put the bytes. The command has to
// end quietly, with the dialog closed and the main window usable, and must not write through the
// null pointer.
TEST(ReadDialog, WithoutAnImageBlockNothingIsReadButTheBoardGoesIdle) {
    UiRig rig(ChipType::eprom_27512, /*allocation_fails=*/true);
    ASSERT_EQ(rig.app->image.data_buffer, nullptr);
    rig.read(QStringLiteral("0"), QStringLiteral("100"));
    EXPECT_FALSE(rig.app->read_dialog->isVisible());
    EXPECT_TRUE(rig.app->main_window->isEnabled());
    EXPECT_FALSE(rig.app->image.data_loaded);
    // The size is not the 100 that was asked for: a read that did not take place must not change
    // it.
    EXPECT_EQ(rig.app->image.data_size, 8192);
    EXPECT_NE(rig.app->main_window->data_status_label->text(), QStringLiteral("Data loaded"));
    EXPECT_FALSE(rig.app->main_window->write_button->isEnabled());
    EXPECT_TRUE(rig.watch->address_paints.isEmpty());
    EXPECT_FALSE(rig.message_up());
    EXPECT_FALSE(screen_cursor_busy());
}

// The read asks for 1000 bytes over an image of 300, so a failed read that was adopted all the
// same would show in the size or in the first bytes.
TEST(ReadDialog, PortFailureKeepsTheImage) {
    UiRig rig;
    const auto before = pattern(300, 99);
    rig.load_image(before);
    rig.port->fail_after(2000);
    rig.read(QStringLiteral("0"), QStringLiteral("1000"));
    ASSERT_TRUE(rig.message_up());
    EXPECT_EQ(rig.message_caption(), QStringLiteral("READ EPROM"));
    EXPECT_TRUE(rig.message_text().startsWith(QStringLiteral("Port error while reading at $")));
    // The fault lies with the port and not with an entry, so closing the message sends the focus
    // to no field.
    EXPECT_EQ(rig.app->focus_return, FocusField::none);
    EXPECT_EQ(rig.app->image.data_size, 300);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), rig.app->image.data_buffer));
    EXPECT_NE(rig.app->main_window->data_status_label->text(), QStringLiteral("Data loaded"));
    // Both values were noted when the message came up: the progress window and the hourglass have
    // to be gone before the user is asked to press OK.
    EXPECT_FALSE(rig.watch->progress_visible_at_message);
    EXPECT_FALSE(rig.watch->cursor_busy_at_message);
}

// A field takes up to five decimal digits, or "$" or "0x" followed by up to five hex digits.
// Characters that do not fit are dropped one by one and the rest is kept, so "1a2" becomes "12".
TEST(NumberFields, EveryFieldKeepsOnlyDigitsUpToFive) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    // A prefix alone may stay, as in "$G" and "0x", so a field can hold text that is not yet a
    // number. The minus sign is dropped, so no negative value can be entered.
    const Case cases[] = {
        {"1a2", "12"}, {"-5", "5"},  {" 7 ", "7"},           {"123456", "12345"},
        {"abc", ""},   {"", ""},     {"$1fFf", "$1fFf"},     {"0xE000", "0xE000"},
        {"$G", "$"},   {"0x", "0x"}, {"$1234567", "$12345"}, {"0x1234567", "0x12345"},
    };
    UiRig rig;
    // The write dialog is opened further down, and there has to be an image for it to write.
    rig.load_image(pattern(10));
    rig.app->main_window->read_command();
    QLineEdit* read_fields[] = {rig.app->read_dialog->start_field,
                                rig.app->read_dialog->count_field};
    for (QLineEdit* field : read_fields) {
        // The length limit alone is not enough: cut at seven characters, "$1234567" would still
        // keep six digits. The filter has to count the digits after the prefix.
        EXPECT_EQ(field->maxLength(), 7); // "0x" and five hex digits
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            type_into(field, QString::fromLatin1(c.typed));
            EXPECT_EQ(field->text(), QString::fromLatin1(c.kept));
        }
    }
    rig.app->read_dialog->cancel_button->click();
    rig.app->main_window->write_command();
    QLineEdit* write_fields[] = {rig.app->write_dialog->start_field,
                                 rig.app->write_dialog->count_field,
                                 rig.app->write_dialog->offset_field};
    for (QLineEdit* field : write_fields) {
        EXPECT_EQ(field->maxLength(), 7); // "0x" and five hex digits
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            type_into(field, QString::fromLatin1(c.typed));
            EXPECT_EQ(field->text(), QString::fromLatin1(c.kept));
        }
    }
    // A pasted text goes through the same filter.
    rig.app->write_dialog->start_field->setText(QStringLiteral("4x0-9"));
    // The "x" is dropped here because it follows a 4; it is kept only straight after a leading 0,
    // where it makes the prefix "0x".
    EXPECT_EQ(rig.app->write_dialog->start_field->text(), QStringLiteral("409"));
}

TEST(NumberFields, ARefusedCharacterLeavesTheCaretWhereItWas) {
    UiRig rig;
    rig.app->main_window->read_command();
    QLineEdit* field = rig.app->read_dialog->start_field;
    // The keys go where a keyboard sends them: the active window's focus.
    rig.app->read_dialog->activateWindow();
    // Without an active window QApplication::focusWidget() is null and the key clicks below would
    // have no target, so the test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.app->read_dialog.get()));
    type_into(field, QStringLiteral("1234"));
    ASSERT_EQ(QApplication::focusWidget(), field);
    // The caret now stands between 2 and 3. If the refused X moved it to the end, the 9 would give
    // "12349" instead of "12934".
    field->setCursorPosition(2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    EXPECT_EQ(field->text(), QStringLiteral("1234"));
    EXPECT_EQ(field->cursorPosition(), 2);
    // The next digit goes where the user was typing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_9);
    EXPECT_EQ(field->text(), QStringLiteral("12934"));
}

// Each number field stands beside its label, on the label's line and to its
// right, inside the dialog; no two controls cover each other. Positions are
// checked relative to each other, so a change of font or style that keeps
// the layout sound passes.
TEST(NumberFields, EachSitsBesideItsLabelAndNoControlsOverlap) {
    UiRig rig;
    rig.load_image(pattern(10));
    struct Row {
        const char* name;
        QLabel* label;
        QLineEdit* field;
    };
    const ReadDialog& read = *rig.app->read_dialog;
    const WriteDialog& write = *rig.app->write_dialog;
    // open is a function because a dialog is laid out and measured only after its command has
    // shown it, one dialog at a time.
    struct Dialog {
        QWidget* dialog;
        std::function<void()> open;
        QPushButton* cancel;
        std::vector<Row> rows;
    };
    const Dialog dialogs[] = {
        {rig.app->read_dialog.get(),
         [&] { rig.app->main_window->read_command(); },
         read.cancel_button,
         {{"read start", read.start_label, read.start_field},
          {"read count", read.count_label, read.count_field}}},
        {rig.app->write_dialog.get(),
         [&] { rig.app->main_window->write_command(); },
         write.cancel_button,
         {{"write start", write.start_label, write.start_field},
          {"write count", write.count_label, write.count_field},
          {"write data start", write.offset_label, write.offset_field}}},
    };
    for (const Dialog& d : dialogs) {
        d.open();
        ASSERT_TRUE(d.dialog->isVisible());
        for (const Row& row : d.rows) {
            SCOPED_TRACE(row.name);
            // geometry() is relative to the parent widget. Label, field and dialog can be compared
            // like this only while both controls are direct children of the dialog.
            const QRect label = row.label->geometry();
            const QRect field = row.field->geometry();
            EXPECT_GT(field.left(), label.right()) << "not to the right of its label";
            // The middle of the label has to lie within the height of the field; the two may
            // differ in height and need not share a top edge.
            EXPECT_TRUE(field.top() <= label.center().y() && label.center().y() <= field.bottom())
                << "not on its label's line";
            EXPECT_TRUE(d.dialog->rect().contains(field)) << "outside the dialog";
        }
        // Only direct children are compared, because a widget nested inside another would always
        // overlap its parent.
        const QList<QWidget*> controls =
            d.dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // Starting j at i + 1 checks each pair once and never compares a control with itself.
        for (qsizetype i = 0; i < controls.size(); ++i) {
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                // A hidden control keeps its geometry but covers nothing on the screen, so it is
                // left out.
                if (controls[i]->isVisibleTo(d.dialog) && controls[j]->isVisibleTo(d.dialog)) {
                    EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                        << controls[i]->metaObject()->className() << " at "
                        << controls[i]->geometry().x() << "," << controls[i]->geometry().y()
                        << " covers " << controls[j]->metaObject()->className() << " at "
                        << controls[j]->geometry().x() << "," << controls[j]->geometry().y();
                }
            }
        }
        // The dialog is closed before the next one opens, since an open dialog keeps the main
        // window disabled.
        d.cancel->click();
    }
}

} // namespace
} // namespace tarvello::testing
