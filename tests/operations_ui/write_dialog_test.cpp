/*
 * Puts the write and compare dialog through whole operations on a simulated board. A typical test
 * loads an image, fills in the dialog with write_or_compare() and checks the message the user
 * gets, the bytes or pulses that reached the chip, and the addresses the progress window showed.
 * Write and compare share one dialog object, so several tests loop over both modes. Operations run
 * to their end inside the click on OK; before another one on the same rig the message is
 * dismissed, and the watch is cleared if its records are to be checked again.
 */
#include "operations/write_dialog.h"

#include "operations/chip_messages.h"
#include "operations/progress_window.h"
#include "shell/main_window.h"
#include "tests/operations_ui/ui_rig.h"
#include "widgets/ui_style.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace tarvello::testing {
namespace {

TEST(WriteDialog, ProposesTheSmallerOfImageAndChip) {
    struct Case {
        ChipType chip_type;
        std::size_t data_size;
        const char* count;
    };
    // The chip is the limit in the first case (a 2764 holds 8192 bytes), the image in the second,
    // and in the third both are 32768, where a limit off by one would show.
    const Case cases[] = {{ChipType::eprom_2764, 65536, "8192"},
                          {ChipType::eprom_27512, 100, "100"},
                          {ChipType::eprom_27256, 32768, "32768"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        UiRig rig;
        rig.choose_type(c.chip_type);
        rig.load_image(pattern(c.data_size));
        // Both modes use the same dialog object, so the second round also shows that title and
        // proposals are set anew on opening.
        for (const bool compare : {false, true}) {
            if (compare) {
                rig.app->main_window->compare_command();
            } else {
                rig.app->main_window->write_command();
            }
            WriteDialog& dialog = *rig.app->write_dialog;
            EXPECT_EQ(dialog.windowTitle(),
                      compare ? QStringLiteral("COMPARE") : QStringLiteral("WRITE"));
            EXPECT_EQ(dialog.start_field->text(), QStringLiteral("0"));
            EXPECT_EQ(dialog.count_field->text(), QString::fromLatin1(c.count));
            EXPECT_EQ(dialog.offset_field->text(), QStringLiteral("0"));
            EXPECT_FALSE(rig.app->main_window->isEnabled());
            EXPECT_FALSE(dialog.close()); // no close box
            press_key_in(&dialog, Qt::Key_Escape);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_TRUE(rig.app->main_window->isEnabled());
        }
    }
}

// The count comes last because its limit follows from the two starts. It is the smaller of what
// the chip and the image have left: chip start 65535 leaves 65536 - 65535 = 1, data start 100 of
// 150 leaves 50. The rows with two bad fields prove the order, as the message names the field
// checked earlier.
TEST(WriteDialog, ChecksChipStartThenDataStartThenCount) {
    struct Case {
        const char* name;
        const char* chip_start;
        const char* count;
        const char* data_start;
        const char* message; // nullptr: accepted
        // The FocusField value kept while the message is up: 3 for the chip start, 4 for the
        // count, 5 for the data start. Accepted rows carry 0, which is not compared.
        std::uint8_t code;
    };
    // A 27512 and 150 bytes of image data: each refusal names what its
    // field takes there.
    const char* const C = "Start address EPROM invalid: 0 to 65535, or $0000 to $FFFF";
    // 150 itself is refused: it is one past the last image byte, 149 or $0095.
    const char* const D = "Start address DATA invalid: 0 to 149, or $0000 to $0095";
    const char* const N1 = "Number of BYTES invalid: 1 to 1, or $0001 to $0001";
    const char* const NA = "Number of BYTES invalid: 1 to 150, or $0001 to $0096";
    const char* const N50 = "Number of BYTES invalid: 1 to 50, or $0001 to $0032";
    // Empty fields and a bare prefix are refused like a number out of range, not read as 0. In the
    // hex row to the last image byte, 0x32 from $64 is 50 bytes from 100, which ends at 149.
    const Case cases[] = {
        {"last chip address", "65535", "1", "0", nullptr, 0},
        {"past the chip", "65535", "2", "0", N1, 4},
        {"data start = data_size", "0", "1", "150", D, 5},
        {"count 0", "0", "0", "0", NA, 4},
        {"bad chip start and count", "99999", "0", "0", C, 3},
        {"bad data start and count", "0", "0", "200", D, 5},
        {"to the last image byte", "0", "50", "100", nullptr, 0},
        {"past the image data", "0", "51", "100", N50, 4},
        {"empty chip start", "", "1", "0", C, 3},
        {"empty count", "0", "", "0", NA, 4},
        {"empty data start", "0", "1", "", D, 5},
        // Hex after "$" or "0x", at the edges.
        {"last chip address in hex", "$FFFF", "$1", "$0", nullptr, 0},
        {"hex past the chip", "0xFFFF", "0x2", "0", N1, 4},
        {"hex to the last image byte", "0", "0x32", "$64", nullptr, 0},
        {"hex data start = data_size", "0", "1", "$96", D, 5},
        {"a prefix alone", "$", "1", "0", C, 3},
        {"0x alone", "0", "0x", "0", NA, 4},
        {"no hex digit", "0", "1", "$G", D, 5},
    };
    for (const bool compare : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(compare ? "compare: " : "write: ") + c.name);
            UiRig rig;
            rig.load_image(std::vector<std::uint8_t>(150, 0x5A));
            // The chip already holds the image's one value wherever a range
            // can reach, so an accepted compare finds it equal and an
            // accepted write succeeds.
            for (std::int32_t a : {0, 65535}) {
                rig.board->set_chip_byte(a, 0x5A);
            }
            for (std::int32_t a = 1; a < 150; ++a) {
                rig.board->set_chip_byte(a, 0x5A);
            }
            rig.write_or_compare(compare, QString::fromLatin1(c.chip_start),
                                 QString::fromLatin1(c.count), QString::fromLatin1(c.data_start));
            WriteDialog& dialog = *rig.app->write_dialog;
            ASSERT_TRUE(rig.message_up());
            EXPECT_EQ(rig.message_caption(),
                      compare ? QStringLiteral("COMPARE") : QStringLiteral("WRITE"));
            if (c.message == nullptr) {
                EXPECT_EQ(rig.message_text(), compare ? QStringLiteral("DATA is equal!")
                                                      : QStringLiteral("Writing successful!"));
                expect_clean_ending(rig);
                continue;
            }
            EXPECT_EQ(rig.message_text(), QString::fromLatin1(c.message));
            EXPECT_EQ(static_cast<int>(rig.app->focus_return), c.code);
            // The refused dialog stays open beneath the message, disabled until the message is
            // dismissed, so the entries can be corrected.
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_FALSE(dialog.isEnabled());
            // Nothing was started: the checks come before the first progress report and before the
            // first programming pulse.
            EXPECT_TRUE(rig.watch->address_paints.isEmpty());
            EXPECT_EQ(rig.board->pulse_requests(), 0u);
            rig.press_message_ok();
            EXPECT_TRUE(dialog.isEnabled());
            QLineEdit* at_fault = c.code == 3   ? dialog.start_field
                                  : c.code == 4 ? dialog.count_field
                                                : dialog.offset_field;
            EXPECT_EQ(dialog.focusWidget(), at_fault);
        }
    }
}

TEST(WriteDialog, WriteThenCompareFindsEqualUntilTheImageChanges) {
    UiRig rig;
    const auto image = pattern(2048, 4242);
    rig.load_image(image);

    // Image bytes 512 to 1535 go to chip addresses 1000 to 2023; 999 and 2024, checked below, are
    // the neighbours that must stay blank.
    rig.write_or_compare(false, QStringLiteral("1000"), QStringLiteral("1024"),
                         QStringLiteral("512"));
    EXPECT_EQ(rig.message_text(), QStringLiteral("Writing successful!"));
    expect_clean_ending(rig);
    for (std::int32_t i = 0; i < 1024; ++i) {
        ASSERT_EQ(rig.board->chip_byte(1000 + i), image[static_cast<std::size_t>(512 + i)]) << i;
    }
    EXPECT_EQ(rig.board->chip_byte(999), 0xFF);
    EXPECT_EQ(rig.board->chip_byte(2024), 0xFF);
    EXPECT_EQ(rig.app->progress_window->windowTitle(), QStringLiteral("WRITE"));
    EXPECT_EQ(rig.app->progress_window->operation_label->text(), QStringLiteral("writing"));
    // A write reports every tenth address: from 1000 to 2020 that is 1020 / 10 + 1 = 103 reports.
    // The compare further down reports every hundredth.
    EXPECT_EQ(rig.watch->reported().front(), 1000);
    EXPECT_EQ(rig.watch->reported().back(), 2020);
    EXPECT_EQ(rig.watch->reported().size(), 103u);
    // Neither operation touches the image's state.
    EXPECT_TRUE(rig.app->image.data_saved);
    EXPECT_EQ(rig.app->image.data_size, 2048);

    rig.press_message_ok();
    // Without this the compare's addresses would be added to those of the write, and the message
    // count would be 2.
    rig.watch->clear();
    rig.write_or_compare(true, QStringLiteral("1000"), QStringLiteral("1024"),
                         QStringLiteral("512"));
    EXPECT_EQ(rig.message_text(), QStringLiteral("DATA is equal!"));
    EXPECT_EQ(rig.app->progress_window->windowTitle(), QStringLiteral("COMPARE"));
    EXPECT_EQ(rig.app->progress_window->operation_label->text(), QStringLiteral("comparing"));
    EXPECT_EQ(rig.watch->reported(), (std::vector<std::int32_t>{1000, 1100, 1200, 1300, 1400, 1500,
                                                                1600, 1700, 1800, 1900, 2000}));
    expect_clean_ending(rig);

    rig.press_message_ok();
    rig.watch->clear();
    // Flipping one bit makes the byte differ whatever the pattern holds. Its chip address follows
    // from the two starts: 1000 + 1300 - 512 = 1788.
    rig.app->image.set_byte(1300, static_cast<std::uint8_t>(image[1300] ^ 0x01));
    rig.write_or_compare(true, QStringLiteral("1000"), QStringLiteral("1024"),
                         QStringLiteral("512"));
    // Image offset 1300 belongs to chip address 1788 ($06FC); the compare
    // reads on to the end to count the differences.
    const std::string expected =
        "DATA is not equal!\nFirst difference at $06FC: chip " + hex_byte(image[1300]) +
        ", image " + hex_byte(static_cast<std::uint8_t>(image[1300] ^ 0x01)) + " (the only one)";
    EXPECT_EQ(rig.message_text().toStdString(), expected);
    // Stopping at the difference would have left 1700 as the last report.
    EXPECT_EQ(rig.watch->reported().back(), 2000);
    expect_clean_ending(rig);
}

// One chip of a 16-bit pair from the window: the drop-down, chosen with
// the keyboard, proposes the range of the even or odd bytes, the checks
// count those bytes, and the chip gets byte 1 of every 2 of the image.
TEST(WriteDialog, EvenOrOddBytesWriteAndCompareOneChipOfAPair) {
    UiRig rig; // a 27512 in the socket
    const auto image = pattern(65536, 77);
    rig.load_image(image);
    rig.app->main_window->write_command();
    WriteDialog& dialog = *rig.app->write_dialog;
    EXPECT_EQ(dialog.bytes_box->currentText(), QStringLiteral("all bytes"));
    EXPECT_EQ(dialog.fit_label->text(),
              QStringLiteral("The image is 65536 bytes, as much as a 27512 holds."));
    dialog.bytes_box->setFocus(Qt::TabFocusReason);
    // The list runs all, even, odd, so two steps down reach the odd bytes. The change reworks the
    // count to 65536 / 2 = 32768 and both labels; the data range counts odd bytes, not image
    // offsets, hence $7FFF as its end.
    press_key_in(&dialog, Qt::Key_Down);
    press_key_in(&dialog, Qt::Key_Down);
    EXPECT_EQ(dialog.bytes_box->currentText(), QStringLiteral("odd bytes"));
    EXPECT_EQ(dialog.count_field->text(), QStringLiteral("32768"));
    EXPECT_EQ(dialog.data_label->text(), QStringLiteral("Data: $0000\u2013$7FFF"));
    EXPECT_EQ(
        dialog.fit_label->text(),
        QStringLiteral("32768 bytes will be written; the rest of the 27512 is left as it is."));
    // 32769 odd bytes are more than the image has.
    type_into(dialog.count_field, QStringLiteral("32769"));
    dialog.ok_button->click();
    EXPECT_EQ(rig.message_text(),
              QStringLiteral("Number of BYTES invalid: 1 to 32768, or $0001 to $8000"));
    rig.press_message_ok();
    // The drop-down is still at odd bytes after the refusal, so the count alone has to be put
    // right.
    type_into(dialog.count_field, QStringLiteral("32768"));
    dialog.ok_button->click();
    EXPECT_EQ(rig.message_text(), QStringLiteral("Writing successful!"));
    // Chip address i takes image byte 2 * i + 1: 0 takes 1, and 32767 takes 65535, the last of the
    // image.
    for (std::int32_t i = 0; i < 32768; ++i) {
        ASSERT_EQ(rig.board->chip_byte(i), image[static_cast<std::size_t>(2 * i + 1)]) << i;
    }
    rig.press_message_ok();

    // The next showing starts from all bytes again; the even ones are not
    // the chip's.
    rig.app->main_window->compare_command();
    EXPECT_EQ(dialog.bytes_box->currentText(), QStringLiteral("all bytes"));
    dialog.bytes_box->setFocus(Qt::TabFocusReason);
    press_key_in(&dialog, Qt::Key_Down);
    EXPECT_EQ(dialog.bytes_box->currentText(), QStringLiteral("even bytes"));
    dialog.ok_button->click();
    // The rest of the text depends on the pattern, so the start of the message has to do.
    EXPECT_TRUE(rig.message_text().startsWith(QStringLiteral("DATA is not equal!")))
        << rig.message_text().toStdString();
    rig.press_message_ok();
    rig.app->main_window->compare_command();
    dialog.bytes_box->setFocus(Qt::TabFocusReason);
    // End goes to the last entry, the odd bytes, which are the ones in the chip.
    press_key_in(&dialog, Qt::Key_End);
    dialog.ok_button->click();
    EXPECT_EQ(rig.message_text(), QStringLiteral("DATA is equal!"));
}

TEST(WriteDialog, WriteReportsEveryTenthChipAddress) {
    struct Case {
        const char* chip_start;
        std::vector<std::int32_t> reported;
    };
    // What counts is the address, not the number of bytes done. The write from 5 covers 5 to 29,
    // so it reports 10 and 20 and says nothing of 5 itself.
    const Case cases[] = {{"0", {0, 10, 20}}, {"5", {10, 20}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip_start);
        UiRig rig;
        rig.load_image(pattern(25));
        rig.write_or_compare(false, QString::fromLatin1(c.chip_start), QStringLiteral("25"),
                             QStringLiteral("0"));
        EXPECT_EQ(rig.message_text(), QStringLiteral("Writing successful!"));
        EXPECT_EQ(rig.watch->reported(), c.reported);
    }
}

TEST(WriteDialog, WriteErrorStopsTheWriteWithTheProgressHidden) {
    struct Case {
        const char* name;
        bool stuck_cell;
    };
    for (const Case& c :
         {Case{"cell that never programs", true}, Case{"board that never acknowledges", false}}) {
        SCOPED_TRACE(c.name);
        UiRig rig;
        // A blank cell reads $FF, so 0x00 makes each byte need pulses and no cell can pass as
        // already right.
        std::vector<std::uint8_t> image(100, 0x00);
        rig.load_image(image);
        if (c.stuck_cell) {
            // 37 is the $0025 of the message. Reports come at the tens, so 30 is the last one
            // before the stop.
            rig.board->set_stuck_cell(37);
        } else {
            rig.board->faults.no_acknowledge = true;
            // Every look at the clock finds a second gone, so each pulse
            // gives up at once instead of after a real second.
            auto now = std::make_shared<std::chrono::steady_clock::time_point>();
            // The time sits behind a shared_ptr so that copies of the function go on from one
            // clock instead of starting over.
            rig.app->programmer.clock = [now] {
                *now += std::chrono::seconds(1);
                return *now;
            };
        }
        rig.write_or_compare(false, QStringLiteral("0"), QStringLiteral("100"),
                             QStringLiteral("0"));
        EXPECT_EQ(rig.message_caption(), QStringLiteral("WRITE"));
        EXPECT_EQ(
            rig.message_text(),
            c.stuck_cell
                ? QStringLiteral("Write error at $0025: wanted $00, reads $FF after 50 pulses")
                : QStringLiteral("Write error at $0000: the board did not end the programming "
                                 "pulse; the byte at $0000 may be partly programmed.\nNothing "
                                 "was programmed."));
        expect_clean_ending(rig);
        if (c.stuck_cell) {
            // The bytes before stay programmed; nothing after is touched.
            EXPECT_EQ(rig.board->chip_byte(36), 0x00);
            EXPECT_EQ(rig.board->chip_byte(38), 0xFF);
            EXPECT_EQ(rig.watch->reported().back(), 30);
        } else {
            EXPECT_EQ(rig.watch->reported(), (std::vector<std::int32_t>{0}));
        }
    }
}

// What a user sees who starts the program with a faulty cell switched on
// to rehearse a failure: the write stops at that cell and says so. The
// cell never programs (an unstable one might read as holding bits the image
// needs already in the check before the first pulse).
TEST(WriteDialog, AFaultSwitchedOnFromTheCommandLineStopsTheWriteAtItsCell) {
    // The chip named in the options and the one passed to the rig have to agree, since the rig
    // chooses the latter in the type dialog. The cell at 0x100 lies inside the 0x200 bytes
    // written, with a neighbour on either side to check.
    UiRig rig({"--simulate", "--sim-chip", "2764", "--sim-fault", "stuck=0x100"},
              ChipType::eprom_2764);
    // The constructor records a missing board but goes on, so the test has to stop here before
    // using it.
    ASSERT_NE(rig.board, nullptr);
    EXPECT_TRUE(rig.app->main_window->hardware_status_label->toolTip().contains(
        QStringLiteral("stuck=0x100")));
    rig.load_image(pattern(0x200));
    rig.write_or_compare(false, QStringLiteral("0"), QStringLiteral("512"), QStringLiteral("0"));
    EXPECT_EQ(rig.message_caption(), QStringLiteral("WRITE"));
    EXPECT_TRUE(rig.message_text().startsWith(QStringLiteral("Write error at $0100: wanted ")))
        << rig.message_text().toStdString();
    expect_clean_ending(rig);
    // Relies on pattern() giving the same bytes for the same size.
    const std::vector<std::uint8_t> image = pattern(0x200);
    EXPECT_EQ(rig.board->chip_byte(0x00FF), image[0x00FF]);
    EXPECT_EQ(rig.board->chip_byte(0x0101), 0xFF) << "nothing after the cell is touched";
}

TEST(WriteDialog, WithoutAnImageBlockNothingRunsAndNothingIsSaid) {
    UiRig rig(ChipType::eprom_27512, /*allocation_fails=*/true);
    for (const bool compare : {false, true}) {
        // Sets the mode and shows the dialog directly instead of going through the main window's
        // commands.
        rig.app->compare_mode = compare;
        show_anew(rig.app->write_dialog.get());
        rig.app->write_dialog->ok_button->click();
        EXPECT_FALSE(rig.app->write_dialog->isVisible());
        EXPECT_FALSE(rig.message_up());
        EXPECT_TRUE(rig.watch->address_paints.isEmpty());
        EXPECT_EQ(rig.board->pulse_requests(), 0u);
        EXPECT_TRUE(rig.board->is_blank());
    }
}

TEST(WriteDialog, PortFailureIsNotReportedAsSuccess) {
    for (const bool compare : {false, true}) {
        SCOPED_TRACE(compare ? "compare" : "write");
        UiRig rig;
        // All 0xFF matches the blank chip, so apart from the port failure both modes would
        // succeed. A missed error would therefore show up as a success message.
        std::vector<std::uint8_t> image(200, 0xFF);
        rig.load_image(image);
        // From the 1000th access on error() holds a reason, but accesses still reach the board and
        // return its values, so the operation has to ask for the error to notice it.
        rig.port->fail_after(1000);
        rig.write_or_compare(compare, QStringLiteral("0"), QStringLiteral("200"),
                             QStringLiteral("0"));
        // The address depends on how many accesses a byte takes, so it is left open.
        EXPECT_TRUE(rig.message_text().startsWith(
            compare ? QStringLiteral("Port error while comparing at $")
                    : QStringLiteral("Port error while writing at $")))
            << rig.message_text().toStdString();
        expect_clean_ending(rig);
    }
}

} // namespace
} // namespace tarvello::testing
