// Intel HEX and S-record files through the main window: the format from the
// open dialog's filter or the content, the Data size panel's tooltip and the
// Checksum command, the save format from the save dialog's filter, the write
// dialog's line about the image size, the open cell editor on every path
// that ends the program or replaces the image, and the real file dialogs.

#include "tests/files_ui/files_rig.h"
#include "tests/ui_common/ui_helpers.h"

#include "editor/string_grid.h"
#include "image/formats/image_file.h"
#include "operations/type_dialog.h"
#include "operations/write_dialog.h"
#include "shell/image_file_dialog.h"
#include "shell/quit_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tarvello::testing {
namespace {

const QString all_images = image_file_filters()[0];
const QString raw_binary = image_file_filters()[1];
const QString intel_hex = image_file_filters()[2];
const QString motorola = image_file_filters()[3];

// "Tarvello" repeated: the image srec_cat -generate ... -repeat-string
// Tarvello makes, whose checksums other tools give (see the buffer tests).
std::vector<std::uint8_t> tarvello_image(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    const char text[] = "Tarvello";
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(text[i % 8]);
    }
    return bytes;
}

QString save_as(FilesRig& rig, const QString& name, const std::vector<std::uint8_t>& bytes,
                ImageFormat format) {
    const QString file = rig.path(name);
    const SaveResult saved = save_image_file(file.toStdString(), bytes.data(),
                                             static_cast<std::int32_t>(bytes.size()), format);
    EXPECT_TRUE(saved.ok()) << saved.message();
    return file;
}

QString file_text(const QString& path) {
    const auto bytes = FilesRig::read_file(path);
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()),
                               static_cast<qsizetype>(bytes.size()));
}

void choose_type(FilesRig& rig, const QString& name) {
    rig.main_window().type_button->click();
    for (QRadioButton* radio : rig.app->type_dialog->findChildren<QRadioButton*>()) {
        if (radio->text().remove(QLatin1Char('&')) == name) {
            radio->setChecked(true);
        }
    }
    rig.app->type_dialog->ok_command();
}

TEST(ImageFiles, LoadedFormatAndChecksumsInTheTooltip) {
    FilesRig rig;
    rig.load(save_as(rig, "rom.hex", tarvello_image(8192), ImageFormat::intel_hex));
    EXPECT_FALSE(rig.message_up());
    EXPECT_EQ(rig.image(), tarvello_image(8192));
    EXPECT_EQ(rig.main_window().data_size_label->text(), "8192");
    EXPECT_EQ(rig.main_window().data_size_label->toolTip(),
              "Intel HEX, 512 records, 0x0000\u20130x1FFF\n"
              "Image, 8192 bytes: CRC-32 2F9D07DD, SHA-1 0e65de4e2a7b63b21f70b820a1afb04a62b99643, "
              "sum 2400");
    EXPECT_EQ(rig.main_window().data_size_panel->toolTip(),
              rig.main_window().data_size_label->toolTip());

    // An image larger than the chip: also the part that fits it, and that
    // part follows the chip type.
    rig.load(save_as(rig, "rom.s19", tarvello_image(16384), ImageFormat::motorola_srecord));
    EXPECT_EQ(rig.main_window().data_size_label->toolTip(),
              "Motorola S-record, 1024 records, 0x0000\u20130x3FFF\n"
              "Image, 16384 bytes: CRC-32 D9A0011D, SHA-1 "
              "819bee996a217494b2a4f7be3547686adbb8b905, sum 4800\n"
              "2764, the first 8192 bytes: CRC-32 2F9D07DD, SHA-1 "
              "0e65de4e2a7b63b21f70b820a1afb04a62b99643, sum 2400");
    choose_type(rig, "27128");
    EXPECT_EQ(rig.main_window().data_size_label->toolTip(),
              "Motorola S-record, 1024 records, 0x0000\u20130x3FFF\n"
              "Image, 16384 bytes: CRC-32 D9A0011D, SHA-1 "
              "819bee996a217494b2a4f7be3547686adbb8b905, sum 4800");

    // An edit changes the figures at once.
    rig.edit_hex(0, 0, "55");
    EXPECT_TRUE(rig.main_window().data_size_label->toolTip().startsWith(
        "Motorola S-record, 1024 records, 0x0000\u20130x3FFF (edited)\nImage, 16384 bytes: "));
    EXPECT_FALSE(rig.main_window().data_size_label->toolTip().contains("D9A0011D"));
}

TEST(ImageFiles, ChecksumCommand) {
    FilesRig rig;
    EXPECT_FALSE(rig.main_window().checksum_action->isEnabled());
    rig.load(rig.write_file("rom.bin", tarvello_image(16384)));
    ASSERT_TRUE(rig.main_window().checksum_action->isEnabled());
    rig.main_window().checksum_action->trigger();
    ASSERT_TRUE(rig.message_up());
    EXPECT_EQ(rig.message_caption(), "CHECKSUM");
    EXPECT_EQ(rig.message_text(), "Image, 16384 bytes: CRC-32 D9A0011D, SHA-1 "
                                  "819bee996a217494b2a4f7be3547686adbb8b905, sum 4800\n"
                                  "2764, the first 8192 bytes: CRC-32 2F9D07DD, SHA-1 "
                                  "0e65de4e2a7b63b21f70b820a1afb04a62b99643, sum 2400");
    rig.press_message_ok();
    EXPECT_EQ(rig.main_window().data_size_label->toolTip().section('\n', 0, 0),
              "Raw binary, 16384 bytes");
}

TEST(ImageFiles, ReadShowsTheChecksumOfWhatWasRead) {
    FilesRig rig(true);
    rig.read_chip();
    if (rig.message_up()) {
        rig.press_message_ok();
    }
    // The simulated 2764 is erased: 8192 bytes of 0xFF.
    EXPECT_EQ(rig.main_window().data_size_label->toolTip(),
              "Read from the 2764: 8192 bytes from 0x0000\n"
              "Image, 8192 bytes: CRC-32 B4293435, SHA-1 5e2b96c19c4f5c63a5afa2de504d29fe64a4c908, "
              "sum E000");
}

// A HEX file from elsewhere on its way to the chip and back: loaded, its
// checksum shown, written to the chip, the chip read back with the same
// checksum, and what was read saved as HEX that srec_cat reads as the
// same binary.
TEST(ImageFiles, HexFileToTheChipAndBackToHex) {
    const QString srec_cat = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    if (srec_cat.isEmpty()) {
        GTEST_SKIP() << "srec_cat (package srecord) is not installed";
    }
    const auto run_srec_cat = [&](const QStringList& arguments) {
        QProcess tool;
        tool.start(srec_cat, arguments);
        ASSERT_TRUE(tool.waitForFinished(10000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    };
    FilesRig rig(true);
    const auto image = tarvello_image(8192);
    run_srec_cat(
        {rig.write_file("rom.bin", image), "-binary", "-o", rig.path("rom.hex"), "-intel"});
    const QString checksums = "Image, 8192 bytes: CRC-32 2F9D07DD, SHA-1 "
                              "0e65de4e2a7b63b21f70b820a1afb04a62b99643, sum 2400";

    rig.answer(rig.path("rom.hex"), all_images);
    rig.main_window().load_button->click();
    ASSERT_FALSE(rig.message_up()) << rig.message_text().toStdString();
    EXPECT_EQ(rig.main_window().data_size_label->toolTip().section('\n', 1), checksums);

    rig.main_window().write_button->click();
    WriteDialog& dialog = *rig.app->write_dialog;
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.fit_label->text(), "The image is 8192 bytes, as much as a 2764 holds.");
    dialog.ok_button->click();
    ASSERT_TRUE(rig.message_up());
    EXPECT_EQ(rig.message_text(), "Writing successful!");
    rig.press_message_ok();
    for (std::int32_t a = 0; a < 8192; ++a) {
        ASSERT_EQ(rig.board->chip_byte(a), image[static_cast<std::size_t>(a)]) << a;
    }

    rig.read_chip();
    if (rig.message_up()) {
        rig.press_message_ok();
    }
    EXPECT_EQ(rig.main_window().data_size_label->toolTip(),
              "Read from the 2764: 8192 bytes from 0x0000\n" + checksums);

    rig.answer(rig.path("dump.hex"), intel_hex);
    rig.main_window().save_button->click();
    ASSERT_FALSE(rig.message_up()) << rig.message_text().toStdString();
    EXPECT_EQ(file_text(rig.path("dump.hex")).front(), ':');
    run_srec_cat({rig.path("dump.hex"), "-intel", "-o", rig.path("back.bin"), "-binary"});
    EXPECT_EQ(FilesRig::read_file(rig.path("back.bin")), image);
}

// The open dialog's filter decides how the file is taken; a failed load
// changes nothing.
TEST(ImageFiles, LoadByFilterAndRefusedFiles) {
    FilesRig rig;
    const auto old_image = tarvello_image(100);
    rig.load(rig.write_file("old.bin", old_image));
    const QString colon = rig.write_file("colon.bin", {':', 0x01, 0xFF, 0x00});
    // One data record whose checksum is off by one (AA is right).
    const QByteArray bad_text = ":0100000055AB\n:00000001FF\n";
    const QString bad = rig.write_file("bad.hex", {bad_text.begin(), bad_text.end()});
    struct Case {
        const char* name;
        QString file;
        QString filter;
        QString message; // empty: loads
    };
    const Case cases[] = {
        {"bad HEX, All images", bad, all_images,
         "Load error: line 1: checksum is AB, the record's bytes give AA"},
        {"bad HEX, Intel HEX", bad, intel_hex,
         "Load error: line 1: checksum is AB, the record's bytes give AA"},
        // The name says raw: a ROM whose first byte is ':' is a ROM.
        {"binary with a colon, All files", colon, image_file_filters()[4], ""},
        // A format filter is the user's word for the format.
        {"HEX under the S-record filter", bad, motorola,
         "Load error: line 1: not an S-record: the line does not start with 'S'"},
        {"binary with a colon, Raw binary", colon, raw_binary, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = rig.image();
        rig.answer(c.file, c.filter);
        rig.main_window().load_button->click();
        if (c.message.isEmpty()) {
            EXPECT_FALSE(rig.message_up());
            EXPECT_EQ(rig.image(), (std::vector<std::uint8_t>{':', 0x01, 0xFF, 0x00}));
        } else {
            ASSERT_TRUE(rig.message_up());
            EXPECT_EQ(rig.message_caption(), "LOAD FILE");
            EXPECT_EQ(rig.message_text(), c.message);
            rig.press_message_ok();
            EXPECT_EQ(rig.image(), before);
        }
    }
}

TEST(ImageFiles, SaveFormatFollowsTheFilterOrTheName) {
    FilesRig rig;
    const auto image = tarvello_image(40);
    rig.load(rig.write_file("image.bin", image));
    struct Case {
        QString name;
        QString filter;
        QChar first; // of the file
    };
    const Case cases[] = {
        {"a.hex", all_images, ':'},
        {"a.s19", all_images, 'S'},
        {"a.bin", all_images, 'T'},
        {"b.dat", intel_hex, ':'},
        {"b.rom", motorola, 'S'},
        {"b.hex", raw_binary, 'T'},
        {"noext", image_file_filters()[4], 'T'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        rig.answer(rig.path(c.name), c.filter);
        rig.main_window().save_button->click();
        EXPECT_FALSE(rig.message_up());
        const QString text = file_text(rig.path(c.name));
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(text[0], c.first);
        // Whatever the format, it loads back to the same image under the
        // filter it was saved with.
        rig.answer(rig.path(c.name), c.filter);
        rig.main_window().load_button->click();
        EXPECT_FALSE(rig.message_up()) << rig.message_text().toStdString();
        EXPECT_EQ(rig.image(), image);
    }
}

// A 2764 monitor linked at $E000, as srec_cat makes it from the binary:
// the dialog proposes the window that holds the data, Enter writes it, and
// a range of nothing but fill is refused with the DATA start that works.
TEST(ImageFiles, ARomLinkedAtTheTopIsWrittenFromWhereItsDataLies) {
    const QString srec_cat = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    if (srec_cat.isEmpty()) {
        GTEST_SKIP() << "srec_cat (package srecord) is not installed";
    }
    FilesRig rig(true);
    const auto image = tarvello_image(8192);
    QProcess tool;
    tool.start(srec_cat, {rig.write_file("rom.bin", image), "-binary", "-offset", "0xE000", "-o",
                          rig.path("top.hex"), "-intel"});
    ASSERT_TRUE(tool.waitForFinished(10000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    rig.answer(rig.path("top.hex"), all_images);
    rig.main_window().load_button->click();
    ASSERT_FALSE(rig.message_up()) << rig.message_text().toStdString();
    EXPECT_EQ(rig.main_window().data_size_label->text(), "65536");
    EXPECT_EQ(rig.main_window().data_size_label->toolTip().section('\n', 1, 1),
              "Data: $E000\u2013$FFFF");

    WriteDialog& dialog = *rig.app->write_dialog;
    for (const bool compare : {false, true}) {
        (compare ? rig.main_window().compare_button : rig.main_window().write_button)->click();
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.offset_field->text(), "57344");
        EXPECT_EQ(dialog.count_field->text(), "8192");
        EXPECT_EQ(dialog.start_field->text(), "0");
        EXPECT_TRUE(dialog.data_label->isVisible());
        EXPECT_EQ(dialog.data_label->text(), "Data: $E000\u2013$FFFF");
        testing::press_key_in(&dialog, Qt::Key_Return);
        ASSERT_TRUE(rig.message_up());
        EXPECT_EQ(rig.message_text(), compare ? "DATA is equal!" : "Writing successful!");
        rig.press_message_ok();
    }
    for (std::int32_t a = 0; a < 8192; ++a) {
        ASSERT_EQ(rig.board->chip_byte(a), image[static_cast<std::size_t>(a)]) << a;
    }

    // DATA start 0 typed over the proposal: only the fill below $E000.
    rig.main_window().write_button->click();
    testing::press_key_in(&dialog, Qt::Key_Tab); // from OK to Cancel, the start, the count,
    testing::press_key_in(&dialog, Qt::Key_Tab); // and the DATA start
    testing::press_key_in(&dialog, Qt::Key_Tab);
    testing::press_key_in(&dialog, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog.offset_field);
    QTest::keyClick(dialog.offset_field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(dialog.offset_field, '0');
    QTest::keyClick(dialog.offset_field, Qt::Key_Return);
    ASSERT_TRUE(rig.message_up());
    EXPECT_EQ(rig.message_text(), "The range $0000\u2013$1FFF of the image holds no data; its data "
                                  "lies at $E000\u2013$FFFF: use DATA start $E000 (57344)");
    rig.press_message_ok();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dialog.offset_field);
    dialog.cancel_button->click();
}

// Where the data lies, under DATA on the window itself, after every way an
// image comes or changes: a ROM linked at the top shows only 0xFF fill on
// its first pages, and this says where to look.
TEST(ImageFiles, TheWindowShowsWhereTheDataLies) {
    FilesRig rig(true);
    MainWindow& main = rig.main_window();
    EXPECT_EQ(main.data_extent_label->text(), "");
    // What is read from the chip is data throughout.
    rig.read_chip();
    if (rig.message_up()) {
        rig.press_message_ok();
    }
    EXPECT_EQ(main.data_extent_label->text(), "Data: $0000\u2013$1FFF");
    // Ctrl+O to the focused widget, the open dialog answered with the file.
    const auto load_by_keys = [&](const QString& file) {
        rig.answer(file, all_images);
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        FilesRig::settle();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        FilesRig::settle();
        ASSERT_FALSE(rig.message_up()) << rig.message_text().toStdString();
    };
    const auto bytes = [](const std::string& text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    const struct {
        const char* file;
        std::vector<std::uint8_t> content;
        QString shown;
    } cases[] = {
        // Two records, at the top and the bottom of a 2764 at $E000.
        {"top.hex", bytes(":01E00000AA75\n:01FFFF00BB46\n:00000001FF\n"), "Data: $E000\u2013$FFFF"},
        // A raw file is data from its first byte to its last.
        {"rom.bin", std::vector<std::uint8_t>(4096, 0xFF), "Data: $0000\u2013$0FFF"},
        {"one.hex", bytes(":01001000559A\n:00000001FF\n"), "Data: $0010\u2013$0010"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        load_by_keys(rig.write_file(c.file, c.content));
        EXPECT_EQ(main.data_extent_label->text(), c.shown);
        EXPECT_TRUE(main.data_extent_label->isVisible());
    }
    // An edit below the data widens it.
    rig.edit_hex(0, 0, "12");
    EXPECT_EQ(main.data_extent_label->text(), "Data: $0000\u2013$0010");
}

TEST(ImageFiles, WriteDialogSaysHowTheImageFitsTheChip) {
    FilesRig rig(true);
    WriteDialog& dialog = *rig.app->write_dialog;
    rig.load(rig.write_file("big.bin", tarvello_image(32768)));
    rig.main_window().write_button->click();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.fit_label->isVisible());
    EXPECT_EQ(dialog.fit_label->text(), "The image is 32768 bytes; a 2764 holds 8192.");
    // The line sits between the fields and the buttons.
    EXPECT_GT(dialog.fit_label->y(), dialog.offset_field->geometry().bottom());
    EXPECT_GT(dialog.ok_button->y(), dialog.fit_label->geometry().bottom());
    dialog.cancel_button->click();

    rig.load(rig.write_file("small.bin", tarvello_image(4096)));
    rig.main_window().write_button->click();
    EXPECT_EQ(dialog.fit_label->text(),
              "4096 bytes will be written; the rest of the 2764 is left as it is.");
    dialog.count_field->setText("100");
    EXPECT_EQ(dialog.fit_label->text(),
              "100 bytes will be written; the rest of the 2764 is left as it is.");
    dialog.cancel_button->click();

    rig.load(rig.write_file("exact.bin", tarvello_image(8192)));
    rig.main_window().write_button->click();
    EXPECT_EQ(dialog.fit_label->text(), "The image is 8192 bytes, as much as a 2764 holds.");
    dialog.cancel_button->click();

    // Compare: where the data lies, and no line on writing.
    rig.main_window().compare_button->click();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.fit_label->isVisible());
    EXPECT_GT(dialog.ok_button->y(), dialog.data_label->geometry().bottom());
    EXPECT_LT(dialog.ok_button->y(), dialog.fit_label->y() + 10);
    dialog.cancel_button->click();
}

// A byte typed into the cell editor and not yet committed: every way out of
// the program and every command that replaces the image commits it first,
// so the guard sees it.
TEST(ImageFiles, OpenEditorIsCommittedBeforeCloseOrReplace) {
    struct Case {
        const char* name;
        std::function<void(FilesRig&)> run;
    };
    const Case cases[] = {
        {"close box", [](FilesRig& rig) { rig.main_window().close(); }},
        {"Exit in the menu", [](FilesRig& rig) { rig.main_window().exit_action->trigger(); }},
        {"Load in the menu", [](FilesRig& rig) { rig.main_window().load_action->trigger(); }},
        {"Read in the menu", [](FilesRig& rig) { rig.main_window().read_action->trigger(); }},
        {"recent file",
         [](FilesRig& rig) { rig.main_window().load_named_file(rig.path("a.bin")); }},
        {"session logout", [](FilesRig& rig) { EXPECT_FALSE(rig.app->session_may_end()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilesRig rig(true);
        rig.load(rig.write_file("a.bin", std::vector<std::uint8_t>(64, 0x11)));
        rig.double_click_cell(rig.main_window().hex_grid, 0, 0);
        QLineEdit* editor = rig.main_window().hex_editor;
        ASSERT_TRUE(editor->isVisible());
        QWidget* focused = QApplication::focusWidget();
        ASSERT_EQ(focused, editor);
        QTest::keyClick(focused, Qt::Key_Backspace);
        QTest::keyClicks(focused, "A5");
        ASSERT_TRUE(rig.app->image.data_saved) << "the byte is not committed yet";
        c.run(rig);
        rig.settle();
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(rig.app->image.byte_at(0), 0xA5);
        EXPECT_FALSE(rig.app->image.data_saved);
        EXPECT_FALSE(rig.program_ended());
        // The guard saw the edit and asks.
        EXPECT_TRUE(rig.quit_dialog_up());
        EXPECT_EQ(rig.unexpected_dialogs, 0);
    }
}

} // namespace
} // namespace tarvello::testing
