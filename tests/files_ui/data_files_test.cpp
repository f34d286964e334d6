// Load and Save through the toolbar, with the file dialogs answered by the
// rig: sizes at the 64K boundary, the empty file, files that cannot be
// loaded, saves that fail, and the dialogs' settings.

#include "tests/files_ui/files_rig.h"

#include "tests/child_process.h"

#include "editor/string_grid.h"
#include "image/formats/data_file.h"
#include "shell/quit_dialog.h"
#include "widgets/ui_style.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvello::testing {
namespace {

// The state a failed load or save must leave alone.
struct Snapshot {
    std::vector<std::uint8_t> image;
    std::int32_t data_size;
    bool data_loaded;
    bool data_saved;
    bool close_allowed;
    std::int32_t first_row;
    QString status;
    QString size_label;
    QString first_cell;

    explicit Snapshot(FilesRig& rig)
        : image(rig.image()), data_size(rig.app->image.data_size),
          data_loaded(rig.app->image.data_loaded), data_saved(rig.app->image.data_saved),
          close_allowed(rig.app->image.close_allowed), first_row(rig.app->main_window->first_row()),
          status(rig.main_window().data_status_label->text()),
          size_label(rig.main_window().data_size_label->text()),
          first_cell(rig.main_window().hex_grid->cell(0, 0)) {}

    void expect_same(FilesRig& rig) const {
        const Snapshot now(rig);
        EXPECT_EQ(now.image, image);
        EXPECT_EQ(now.data_size, data_size);
        EXPECT_EQ(now.data_loaded, data_loaded);
        EXPECT_EQ(now.data_saved, data_saved);
        EXPECT_EQ(now.close_allowed, close_allowed);
        EXPECT_EQ(now.first_row, first_row);
        EXPECT_EQ(now.status, status);
        EXPECT_EQ(now.size_label, size_label);
        EXPECT_EQ(now.first_cell, first_cell);
    }
};

// A message from the main window: code 0, nothing else disabled, and the
// hourglass gone.
void expect_file_message(FilesRig& rig, const QString& caption, const QString& text) {
    ASSERT_TRUE(rig.message_up());
    EXPECT_EQ(rig.message_caption(), caption);
    EXPECT_EQ(rig.message_text(), text);
    EXPECT_EQ(rig.app->focus_return, FocusField::none);
    EXPECT_TRUE(rig.main_window().isEnabled());
    EXPECT_FALSE(screen_cursor_busy());
    rig.press_message_ok();
    EXPECT_FALSE(rig.message_up());
    EXPECT_TRUE(rig.main_window().isEnabled());
}

TEST(DataFiles, SizesAtTheBoundaryOf64K) {
    FilesRig rig;
    const auto old_image = pattern(300, 1);
    rig.load(rig.write_file("old.dat", old_image));
    ASSERT_EQ(rig.image(), old_image);

    // One byte more than a 27512 holds is refused; the old image stays.
    rig.load(rig.write_file("big.dat", pattern(65537, 2)));
    {
        SCOPED_TRACE("65537 bytes");
        expect_file_message(rig, "LOAD FILE", "File is larger than 64K!");
        EXPECT_EQ(rig.image(), old_image);
        EXPECT_EQ(rig.main_window().data_size_label->text(), "300");
    }

    const auto full = pattern(65536, 3);
    rig.load(rig.write_file("full.dat", full));
    EXPECT_FALSE(rig.message_up());
    EXPECT_EQ(rig.image(), full);
    EXPECT_EQ(rig.main_window().data_size_label->text(), "65536");
    EXPECT_EQ(rig.main_window().data_status_label->text(), "DATA LOADED");
    rig.main_window().last_page_button->click();
    EXPECT_EQ(rig.app->main_window->first_row() / 16, 255);
    EXPECT_EQ(rig.main_window().hex_grid->cell(15, 15),
              QString::asprintf("%02X", static_cast<unsigned>(full[65535])));
}

TEST(DataFiles, EmptyFileLoadsAsAnImageOfNoBytes) {
    FilesRig rig;
    rig.load(rig.write_file("empty.dat", {}));
    EXPECT_FALSE(rig.message_up());
    EXPECT_EQ(rig.app->image.data_size, 0);
    EXPECT_TRUE(rig.app->image.data_loaded);
    EXPECT_EQ(rig.main_window().data_status_label->text(), "DATA LOADED");
    EXPECT_EQ(rig.main_window().data_size_label->text(), "0");
    EXPECT_TRUE(rig.main_window().save_button->isEnabled());
    // No board: Write and Compare stay off.
    EXPECT_FALSE(rig.main_window().write_button->isEnabled());
    EXPECT_FALSE(rig.main_window().compare_button->isEnabled());
    EXPECT_EQ(rig.main_window().hex_grid->cell(0, 0), " ");

    // Saving it writes an empty file.
    rig.save(rig.path("copy.dat"));
    EXPECT_FALSE(rig.message_up());
    EXPECT_TRUE(rig.read_file(rig.path("copy.dat")).empty());
}

TEST(DataFiles, LoadWithABoardEnablesWriteAndCompare) {
    FilesRig rig(true);
    ASSERT_EQ(rig.app->programmer.board_mode, BoardMode::bidirectional);
    EXPECT_FALSE(rig.main_window().write_button->isEnabled());
    rig.load(rig.write_file("chip.dat", pattern(8192)));
    EXPECT_TRUE(rig.main_window().write_button->isEnabled());
    EXPECT_TRUE(rig.main_window().compare_button->isEnabled());
}

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(DataFiles, FailedLoadChangesNothing) {
    FilesRig rig;
    rig.load(rig.write_file("old.dat", pattern(1000, 7)));
    rig.main_window().next_page_button->click(); // page 1, so a redraw would show
    ASSERT_EQ(rig.app->main_window->first_row() / 16, 1);

    ASSERT_TRUE(QDir(rig.dir.path()).mkdir("folder"));
    ASSERT_EQ(::mkfifo(rig.path("pipe.dat").toLocal8Bit().constData(), 0666), 0);
    const QString vanishing = rig.write_file("vanishing.dat", pattern(10));

    struct Case {
        const char* name;
        QString path;
        QString text;
    };
    const Case cases[] = {
        {"missing", rig.path("missing.dat"), "Load error: No such file or directory"},
        {"directory", rig.path("folder"), "Load error: Is a directory"},
        // A FIFO is refused at once: opening it to read would wait for a
        // writer forever.
        {"fifo", rig.path("pipe.dat"), "Load error: Is a named pipe (FIFO), not a file"},
        {"device", "/dev/zero", "Load error: Is a character device, not a file"},
        // Chosen in the dialog, gone before it is opened.
        {"vanished", vanishing, "Load error: No such file or directory"},
        {"larger than 64K", rig.write_file("big.dat", pattern(70000)), "File is larger than 64K!"},
        // The name says HEX: never taken as raw bytes.
        {"a web page named as HEX", rig.write_file("rom.hex", bytes_of("<!DOCTYPE html>\n")),
         "Load error: line 1: not an Intel HEX record: the line does not start with ':'"},
        // The name says nothing: the refusal names the way to take it raw.
        {"no extension, looks like HEX", rig.write_file("noext", bytes_of(":0400\n")),
         "Load error: line 1: the record has 2 bytes, too few for length, address, type and "
         "checksum\nThe name does not say what the file is: to load its bytes as they are, "
         "choose the \"Raw binary\" filter."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot before(rig);
        if (c.path == vanishing) {
            QFile::remove(vanishing);
        }
        rig.load(c.path);
        expect_file_message(rig, "LOAD FILE", c.text);
        before.expect_same(rig);
    }
}

TEST(DataFiles, FailedLoadKeepsUnsavedEditsAndTheirGuard) {
    FilesRig rig;
    rig.load(rig.write_file("old.dat", pattern(256, 7)));
    rig.make_unsaved_edit();
    const Snapshot before(rig);
    // Load, No (drop the edits), then the file turns out to be missing: the
    // edits are still there and still count as unsaved.
    rig.main_window().load_button->click();
    ASSERT_TRUE(rig.quit_dialog_up());
    rig.answer(rig.path("missing.dat"));
    rig.app->quit_dialog->no_button->click();
    expect_file_message(rig, "LOAD FILE", "Load error: No such file or directory");
    before.expect_same(rig);
    EXPECT_EQ(rig.main_window().data_status_label->text(), "DATA NOT SAVED");
}

TEST(DataFiles, LoadThroughASymlinkAndNamesWithSpacesOrNonAscii) {
    FilesRig rig;
    ASSERT_TRUE(QDir(rig.dir.path()).mkpath(QStringLiteral("My Chips/Bänke €")));
    const auto bytes = pattern(4096, 9);
    const QString odd = rig.write_file(QStringLiteral("My Chips/Bänke €/ROM Ünï 27С64.dat"), bytes);
    rig.load(odd);
    EXPECT_FALSE(rig.message_up());
    EXPECT_EQ(rig.image(), bytes);

    const QString link = rig.path("link.dat");
    ASSERT_TRUE(QFile::link(odd, link));
    const auto other = pattern(100, 10);
    rig.write_file(QStringLiteral("My Chips/Bänke €/ROM Ünï 27С64.dat"), other);
    rig.load(link);
    EXPECT_FALSE(rig.message_up());
    EXPECT_EQ(rig.image(), other);

    // Saved back under an odd new name, byte for byte.
    const QString saved = rig.path(QStringLiteral("My Chips/Bänke €/copy ß.dat"));
    rig.save(saved);
    EXPECT_FALSE(rig.message_up());
    EXPECT_EQ(rig.read_file(saved), other);
}

TEST(DataFiles, SaveOf8192BytesIsByteExactUnderANewName) {
    FilesRig rig;
    auto bytes = pattern(8192, 11);
    rig.load(rig.write_file("chip.dat", bytes));
    rig.make_unsaved_edit();
    bytes[0] = rig.image()[0];

    const QString target = rig.path("new name.dat");
    ASSERT_FALSE(rig.exists(target));
    rig.save(target);
    EXPECT_FALSE(rig.message_up());
    EXPECT_EQ(rig.read_file(target), bytes);
    EXPECT_TRUE(rig.app->image.data_saved);
    EXPECT_TRUE(rig.app->image.close_allowed);
    EXPECT_EQ(rig.main_window().data_status_label->text(), "DATA SAVED");
    EXPECT_EQ(rig.app->main_window->first_row() / 16, 0);
    EXPECT_EQ(rig.app->image.data_size, 8192);
    EXPECT_FALSE(screen_cursor_busy());
}

TEST(DataFiles, SaveOverAnExistingFileReplacesIt) {
    FilesRig rig;
    const QString target = rig.write_file("chip.dat", pattern(65536, 1));
    ::chmod(target.toLocal8Bit().constData(), 0640);
    const auto bytes = pattern(100, 2);
    rig.load(rig.write_file("small.dat", bytes));
    rig.save(target);
    EXPECT_FALSE(rig.message_up());
    EXPECT_EQ(rig.read_file(target), bytes);
    struct stat info {};
    ASSERT_EQ(::stat(target.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(DataFiles, SaveThroughASymlinkReplacesTheFileItPointsTo) {
    FilesRig rig;
    ASSERT_TRUE(QDir(rig.dir.path()).mkdir("images"));
    const QString real = rig.write_file("images/chip.dat", pattern(300, 3));
    const QString link = rig.path("current.dat");
    ASSERT_TRUE(QFile::link(real, link));
    const auto bytes = pattern(200, 4);
    rig.load(rig.write_file("new.dat", bytes));
    rig.save(link);
    EXPECT_FALSE(rig.message_up());
    // The link stays a link; the bytes land in the real file.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_EQ(rig.read_file(real), bytes);
}

TEST(DataFiles, FileDialogSettings) {
    FilesRig rig;
    rig.load(rig.write_file("a.dat", pattern(10)));
    rig.save(rig.path("first.dat"));
    rig.load(rig.path("first.dat"));
    rig.cancel_next();
    rig.main_window().save_button->click();
    rig.save(rig.path("second.dat"));
    rig.cancel_next();
    rig.main_window().load_button->click();
    rig.cancel_next();
    rig.main_window().save_button->click();

    ASSERT_EQ(rig.calls.size(), 7u);
    const QString filters =
        "All images (*.dat *.bin *.rom *.img *.hex *.ihx *.ihex *.mcs *.s19 *.s28 *.s37 *.srec "
        "*.mot *.sx);;Raw binary (*.dat *.bin *.rom *.img);;Intel HEX (*.hex *.ihx *.ihex "
        "*.mcs);;Motorola S-record (*.s19 *.s28 *.s37 *.srec *.mot *.sx);;All files (*)";
    struct Expected {
        QString title;
        QString file_name;
    };
    const Expected expected[] = {
        // The open dialog starts with an empty name, every time ...
        {"Load Data", ""},
        {"Save Data", "eprom.dat"},
        {"Load Data", ""},
        // ... and the save dialog with the name last chosen.
        {"Save Data", rig.path("first.dat")},
        {"Save Data", rig.path("first.dat")},
        {"Load Data", ""},
        {"Save Data", rig.path("second.dat")},
    };
    for (std::size_t i = 0; i < rig.calls.size(); ++i) {
        SCOPED_TRACE(i);
        const DialogCall& call = rig.calls[i];
        EXPECT_EQ(call.title, expected[i].title);
        EXPECT_EQ(call.file_name, expected[i].file_name);
        const bool save = expected[i].title == "Save Data";
        // A name typed without extension stays as typed on a load.
        EXPECT_EQ(call.default_ext, save ? "dat" : "");
        // The save dialog must accept a name that does not exist yet.
        EXPECT_EQ(call.save, save);
        EXPECT_EQ(call.filter, filters);
        EXPECT_TRUE(call.selected_filter.startsWith("All images"))
            << call.selected_filter.toStdString();
    }
    EXPECT_EQ(rig.unexpected_dialogs, 0);
}

TEST(DataFiles, SaveThatCannotCreateTheFile) {
    FilesRig rig;
    rig.load(rig.write_file("chip.dat", pattern(512)));
    rig.make_unsaved_edit();
    const Snapshot before(rig);
    rig.save(rig.path("no/such/folder/chip.dat"));
    expect_file_message(rig, "SAVE FILE", "Save error: No such file or directory");
    // The image is not safe on disk: still unsaved, and the program does
    // not close by itself.
    EXPECT_FALSE(rig.app->image.close_allowed);
    EXPECT_FALSE(rig.app->image.data_saved);
    EXPECT_EQ(rig.image(), before.image);
    EXPECT_EQ(rig.main_window().data_status_label->text(), "DATA NOT SAVED");
}

TEST(DataFiles, SaveThatFailsHalfWayKeepsTheOldFile) {
    FilesRig rig;
    const auto old_file = pattern(1000, 5);
    const QString target = rig.write_file("chip.dat", old_file);
    rig.load(rig.write_file("big.dat", pattern(65536, 6)));
    rig.make_unsaved_edit();

    // The file size limit stops the write after 40000 bytes, as a full disk
    // would; in a child, where the limit cannot touch the test runner. The
    // child starts as the program does, which keeps SIGXFSZ from killing it.
    const auto report = run_in_child([&] {
        ignore_file_size_signal();
        const rlimit limit{40000, 40000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        rig.save(target);
        std::string out = rig.message_caption().toStdString() + "|" +
                          rig.message_text().toStdString() + "|" +
                          (rig.app->image.close_allowed ? "close" : "stay") + "|" +
                          (rig.app->image.data_saved ? "saved" : "unsaved") + "|" +
                          rig.main_window().data_status_label->text().toStdString() + "|" +
                          (screen_cursor_busy() ? "busy" : "idle");
        return out;
    });
    EXPECT_EQ(report.value_or(""),
              "SAVE FILE|Save error: File too large|stay|unsaved|DATA NOT SAVED|idle");
    EXPECT_EQ(rig.read_file(target), old_file);
    EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"big.dat", "chip.dat"}));
}

// The same where the folder may not be written but the file may, so the
// save must rewrite the file in place: it is refused before a byte of the
// old file changes. As an ordinary user, since root may write any folder.
TEST(DataFiles, SaveInPlaceBeyondTheLimitKeepsTheOldFile) {
    FilesRig rig;
    ::chmod(rig.dir.path().toLocal8Bit().constData(), 0777);
    const auto old_file = pattern(1000, 5);
    ASSERT_TRUE(QDir(rig.dir.path()).mkdir(QStringLiteral("locked")));
    const QString target = rig.write_file("locked/chip.dat", old_file);
    ::chmod(target.toLocal8Bit().constData(), 0666);
    ::chmod(rig.path("locked").toLocal8Bit().constData(), 0555);
    // The rig's folder is removed by the user the test runs as, who needs
    // to write the folder again to remove the file in it.
    const std::unique_ptr<FilesRig, void (*)(FilesRig*)> give_back(&rig, [](FilesRig* r) {
        ::chmod(r->path(QStringLiteral("locked")).toLocal8Bit().constData(), 0755);
    });
    rig.load(rig.write_file("big.dat", pattern(65536, 6)));
    rig.make_unsaved_edit();

    const auto report = run_in_child(
        [&] {
            ignore_file_size_signal();
            const rlimit limit{40000, 40000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            rig.save(target);
            return rig.message_text().toStdString() + "|" +
                   (rig.app->image.close_allowed ? "close" : "stay") + "|" +
                   rig.main_window().data_status_label->text().toStdString();
        },
        true);
    if (!report) {
        GTEST_SKIP() << "running as root and cannot drop to an unprivileged user";
    }
    EXPECT_EQ(*report, "Save error: File too large|stay|DATA NOT SAVED");
    EXPECT_EQ(rig.read_file(target), old_file);
    EXPECT_EQ(QDir(rig.path("locked")).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{"chip.dat"});
}

TEST(DataFiles, RoundTripOfABinaryMadeBySrecCat) {
    const QString srec_cat = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    if (srec_cat.isEmpty()) {
        GTEST_SKIP() << "srec_cat (package srecord) is not installed";
    }
    FilesRig rig;
    // A 27128 image: a text pattern, a counter, then erased cells.
    const QString rom = rig.path("pattern.bin");
    QProcess tool;
    tool.start(srec_cat, {"-generate", "0",      "0x2000", "-repeat-string", "Tarvello ROM ",
                          "-generate", "0x2000", "0x3000", "-repeat-data",   "0",
                          "1",         "2",      "0x7F",   "0x80",           "0xFE",
                          "-generate", "0x3000", "0x4000", "-constant",      "0xFF",
                          "-o",        rom,      "-binary"});
    ASSERT_TRUE(tool.waitForFinished(10000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const auto made = FilesRig::read_file(rom);
    ASSERT_EQ(made.size(), 16384u);

    rig.load(rom);
    EXPECT_FALSE(rig.message_up());
    EXPECT_EQ(rig.main_window().data_size_label->text(), "16384");
    const QString copy = rig.path("copy.dat");
    rig.save(copy);
    EXPECT_FALSE(rig.message_up());
    EXPECT_EQ(FilesRig::read_file(copy), made);
}

} // namespace
} // namespace tarvello::testing
