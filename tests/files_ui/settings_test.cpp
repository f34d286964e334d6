// What the program remembers between runs (the chip type, the folder of the
// last file, the recent files), and the two ways of loading a named file
// without the open dialog: a recent file and a file dropped on the window.

#include "tests/files_ui/files_rig.h"

#include "operations/read_dialog.h"
#include "operations/type_dialog.h"
#include "shell/program_settings.h"
#include "shell/quit_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QUrl>

#include <gtest/gtest.h>

namespace tarvello::testing {
namespace {

// --- the recent-file list ------------------------------------------------------

TEST(RecentFiles, NewestFirstNoDuplicatesCutToTheLimit) {
    // The result is compared whole, so the order and the length of the returned list are checked
    // as well as its entries.
    struct Case {
        const char* name;
        QStringList before;
        QString added;
        int limit;
        QStringList after;
    };
    const Case cases[] = {
        {"first entry", {}, "/c/a.dat", 8, {"/c/a.dat"}},
        {"new file heads the list",
         {"/c/a.dat", "/c/b.dat"},
         "/c/n.dat",
         8,
         {"/c/n.dat", "/c/a.dat", "/c/b.dat"}},
        {"a listed file moves to the front",
         {"/c/a.dat", "/c/b.dat", "/c/x.dat"},
         "/c/b.dat",
         8,
         {"/c/b.dat", "/c/a.dat", "/c/x.dat"}},
        {"the same file under another spelling",
         {"/c/a.dat", "/c/b.dat"},
         "/c/./d/../b.dat",
         8,
         {"/c/b.dat", "/c/a.dat"}},
        {"the oldest falls off", {"/1", "/2", "/3"}, "/4", 3, {"/4", "/1", "/2"}},
    };
    // In the spelling case "/c/./d/../b.dat" reduces to "/c/b.dat", which is already listed
    // second, so the list keeps two entries and only their order changes. In the last case four
    // entries meet a limit of 3, and "/3", the one at the end, is cut.
    for (const Case& c : cases) {
        EXPECT_EQ(with_recent_file(c.before, c.added, c.limit), c.after) << c.name;
    }
}

TEST(RecentFiles, EightAreKeptInTheOrderOfUse) {
    // Built without a store, so this object starts with an empty list and the case needs no file
    // on disk.
    ProgramSettings settings;
    for (int i = 1; i <= 10; ++i) {
        // The ninth call pushes out 1 and the tenth pushes out 2, which leaves 10 down to 3.
        settings.note_file(QStringLiteral("/chips/%1.dat").arg(i));
    }
    // 5 is still listed at this point, so it moves to the front and the length stays eight; had it
    // been treated as new, 3 would have fallen off the end.
    settings.note_file(QStringLiteral("/chips/5.dat"));
    const QStringList expected = {"/chips/5.dat", "/chips/10.dat", "/chips/9.dat", "/chips/8.dat",
                                  "/chips/7.dat", "/chips/6.dat",  "/chips/4.dat", "/chips/3.dat"};
    EXPECT_EQ(settings.recent_files(), expected);
    // The folder comes from the path last noted, so noting a file sets both the list and the
    // folder.
    EXPECT_EQ(settings.last_folder(), "/chips");
}

// A type written by hand under another of its names is that type (the
// program itself stores a type by the name of its row).
TEST(ProgramSettingsStore, AnotherNameOfATypeIsReadAsIt) {
    // Declared before the settings objects so that it is destroyed after them: QSettings writes
    // pending changes in its destructor and needs the folder to be there still.
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvello.conf");
    // The temporary QSettings ends with this statement and writes the value out, so the file is
    // complete before the next line opens it.
    QSettings(file, QSettings::IniFormat).setValue("chip_type", "27c256");
    ProgramSettings settings(std::make_unique<QSettings>(file, QSettings::IniFormat));
    EXPECT_EQ(settings.chip_type(), ChipType::eprom_27256);
    settings.set_chip_type(ChipType::eprom_27512);
    // Read through a second QSettings, so this checks what went to the store and not the value the
    // settings object holds. The hand-written spelling has been replaced by the row's name.
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("chip_type").toString(), "27512");
}

TEST(ProgramSettingsStore, AHandEditedFileIsReadSafelyAndResetEmptiesIt) {
    QTemporaryDir dir;
    const QString file = dir.filePath("Tarvello.conf");
    {
        // The block ends the life of this store, and so writes the file, before ProgramSettings
        // opens it below.
        QSettings store(file, QSettings::IniFormat);
        store.setValue("chip_type", "2765");
        store.setValue("last_folder", "/chips");
        QStringList list;
        // Twelve rounds add 24 entries: 0 to 9, then 0 and 1 again, each followed by an empty
        // string. Reading skips the empty ones and stops at eight, which leaves 0 to 7 in their
        // stored order, the first one counting as the newest.
        for (int i = 0; i < 12; ++i) {
            list << QStringLiteral("/chips/%1.dat").arg(i % 10) << QString();
        }
        store.setValue("recent_files", list);
    }
    ProgramSettings settings(std::make_unique<QSettings>(file, QSettings::IniFormat));
    EXPECT_EQ(settings.chip_type(), ChipType::eprom_2764) << "an unknown type falls back";
    EXPECT_EQ(settings.last_folder(), "/chips");
    const QStringList expected = {"/chips/0.dat", "/chips/1.dat", "/chips/2.dat", "/chips/3.dat",
                                  "/chips/4.dat", "/chips/5.dat", "/chips/6.dat", "/chips/7.dat"};
    EXPECT_EQ(settings.recent_files(), expected);

    // A type other than the fallback is set first; otherwise the check for 2764 after the reset
    // would pass even if the reset left the type alone.
    settings.set_chip_type(ChipType::eprom_27128);
    settings.reset();
    EXPECT_EQ(settings.chip_type(), ChipType::eprom_2764);
    EXPECT_TRUE(settings.recent_files().isEmpty());
    EXPECT_TRUE(settings.last_folder().isEmpty());
    // The keys themselves must be gone from the file, not just the values held in memory, or the
    // next run would read them back.
    EXPECT_TRUE(QSettings(file, QSettings::IniFormat).allKeys().isEmpty());
}

// --- across a restart ------------------------------------------------------------

void choose_type(FilesRig& rig, QRadioButton* button) {
    rig.main_window().type_button->click();
    // A failed ASSERT returns from this helper only and the calling test runs on, so a caller that
    // depends on the choice checks its effect itself.
    ASSERT_TRUE(rig.app->type_dialog->isVisible());
    button->setChecked(true);
    rig.app->type_dialog->ok_button->click();
}

TEST(Settings, ChipTypeSurvivesARestart) {
    FilesRig rig(true, FilesRig::Settings::remembered);
    EXPECT_EQ(rig.main_window().chip_type_label->text(), "2764") << "nothing remembered yet";
    // The button belongs to the dialog of the running program. After a restart it has to be
    // fetched again, since the new program has its own dialog.
    choose_type(rig, rig.app->type_dialog->button_of(ChipType::eprom_27256));
    ASSERT_EQ(rig.main_window().chip_type_label->text(), "27256");

    rig.restart();
    EXPECT_EQ(rig.main_window().chip_type_label->text(), "27256");
    // The remembered type has to reach three places at the start: the label, the programmer's
    // model and the dialog's radio button. Each is checked by itself.
    EXPECT_EQ(rig.app->programmer.chip_type, ChipType::eprom_27256);
    EXPECT_TRUE(rig.app->type_dialog->button_of(ChipType::eprom_27256)->isChecked())
        << "the type dialog opens on the type in force";

    // Cancel in the dialog changes nothing that is remembered.
    rig.main_window().type_button->click();
    rig.app->type_dialog->button_of(ChipType::eprom_27512)->setChecked(true);
    rig.app->type_dialog->cancel_button->click();
    rig.restart();
    EXPECT_EQ(rig.main_window().chip_type_label->text(), "27256");
}

// The read dialog's "Verify (read twice)" is on at first and stays as the
// user left it, across a restart too.
TEST(Settings, TheVerifyBoxSurvivesARestart) {
    FilesRig rig(true, FilesRig::Settings::remembered);
    rig.main_window().read_button->click();
    ASSERT_TRUE(rig.app->read_dialog->isVisible());
    EXPECT_TRUE(rig.app->read_dialog->verify_box->isChecked());
    rig.app->read_dialog->verify_box->setChecked(false);
    // The box is remembered although the dialog is cancelled, unlike the type dialog, where Cancel
    // drops the choice. Moving the store of this setting to the dialog's acceptance would break
    // this test.
    rig.app->read_dialog->cancel_button->click();

    // A restart makes a new program, with a new read dialog.
    rig.restart();
    rig.main_window().read_button->click();
    ASSERT_TRUE(rig.app->read_dialog->isVisible());
    EXPECT_FALSE(rig.app->read_dialog->verify_box->isChecked());
    rig.app->read_dialog->verify_box->setChecked(true);
    rig.app->read_dialog->cancel_button->click();
    rig.restart();
    EXPECT_TRUE(rig.app->settings.verified_reads());
}

TEST(Settings, RecentFilesAndTheLastFolderSurviveARestart) {
    FilesRig rig(false, FilesRig::Settings::remembered);
    // Two folders, so that the folder left by the loads and the one left by the save can be told
    // apart below.
    ASSERT_TRUE(QDir(rig.dir.path()).mkpath("chips"));
    ASSERT_TRUE(QDir(rig.dir.path()).mkpath("out"));
    EXPECT_FALSE(rig.main_window().recent_menu->isEnabled()) << "an empty list is not offered";

    rig.load(rig.write_file("chips/a.dat", pattern(16)));
    rig.load(rig.write_file("chips/b.dat", pattern(32)));
    // A saved file is noted just as a loaded one is: it heads the list, and its folder becomes the
    // last folder.
    rig.save(rig.path("out/c.dat"));
    EXPECT_EQ(rig.calls.back().folder, rig.path("chips")) << "the save opens where b came from";

    rig.restart();
    const QStringList expected = {rig.path("out/c.dat"), rig.path("chips/b.dat"),
                                  rig.path("chips/a.dat")};
    EXPECT_EQ(rig.app->settings.recent_files(), expected);
    const QList<QAction*> entries = rig.main_window().recent_menu->actions();
    // The file entries come first in the menu and other actions may follow them, hence a lower
    // bound and not an exact count.
    ASSERT_GE(entries.size(), 3);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("&1 c.dat  (%1)").arg(rig.path("out")));
    EXPECT_EQ(entries[1]->toolTip(), rig.path("chips/b.dat"));

    // The answer is set up before the click, because the dialog is opened and answered while the
    // click is being handled.
    rig.cancel_next();
    rig.main_window().load_button->click();
    EXPECT_EQ(rig.calls.back().folder, rig.path("out")) << "the open dialog starts in the folder";

    // A recent file loads without a dialog, as Load would.
    const std::size_t dialogs = rig.calls.size();
    // This is a.dat, the oldest of the three. Its 16 bytes differ in length from the 32 of b.dat,
    // so the image shows which file was loaded.
    entries[2]->trigger();
    EXPECT_EQ(rig.calls.size(), dialogs);
    EXPECT_EQ(rig.image(), pattern(16));
    EXPECT_EQ(rig.main_window().data_status_label->text(), "DATA LOADED");
    EXPECT_EQ(rig.app->settings.recent_files().first(), rig.path("chips/a.dat"));

    // Clear list empties the menu, also for the next run.
    rig.main_window().clear_recent_action->trigger();
    rig.restart();
    EXPECT_TRUE(rig.app->settings.recent_files().isEmpty());
    EXPECT_FALSE(rig.main_window().recent_menu->isEnabled());
}

TEST(Settings, AMissingRecentFileIsDroppedWithAMessage) {
    FilesRig rig(false, FilesRig::Settings::remembered);
    const QString kept = rig.write_file("kept.dat", pattern(8));
    const QString gone = rig.write_file("gone.dat", pattern(8));
    rig.load(kept);
    // Loaded last, so it heads the list and is the action at index 0 triggered below.
    rig.load(gone);
    // With an unsaved edit in place the guard would have a reason to ask, so the check that no
    // question appears means something. It also shows that the missing file is found before the
    // guard is reached.
    rig.make_unsaved_edit();
    const std::vector<std::uint8_t> before = rig.image();
    ASSERT_TRUE(QFile::remove(gone));

    rig.main_window().recent_menu->actions()[0]->trigger();
    ASSERT_TRUE(rig.message_up());
    EXPECT_EQ(rig.message_caption(), "LOAD FILE");
    EXPECT_TRUE(rig.message_text().contains(gone)) << rig.message_text().toStdString();
    EXPECT_FALSE(rig.quit_dialog_up()) << "no question about saving for a load that cannot be";
    rig.press_message_ok();
    EXPECT_EQ(rig.image(), before);
    EXPECT_FALSE(rig.app->image.data_saved);
    EXPECT_EQ(rig.app->settings.recent_files(), QStringList{kept});

    rig.restart();
    EXPECT_EQ(rig.app->settings.recent_files(), QStringList{kept});
}

TEST(Settings, ResetForgetsEverything) {
    FilesRig rig(true, FilesRig::Settings::remembered);
    choose_type(rig, rig.app->type_dialog->button_of(ChipType::eprom_27512));
    rig.load(rig.write_file("a.dat", pattern(8)));
    // As --reset-settings does before the program starts.
    ProgramSettings(std::make_unique<QSettings>(rig.settings_file(), QSettings::IniFormat)).reset();
    rig.restart();
    EXPECT_EQ(rig.main_window().chip_type_label->text(), "2764");
    EXPECT_TRUE(rig.app->settings.recent_files().isEmpty());
    rig.cancel_next();
    rig.main_window().load_button->click();
    EXPECT_TRUE(rig.calls.back().folder.isEmpty());
}

// --- a named file through the unsaved-data guard ----------------------------------

enum class Route { recent, drop };

// Both routes return with the load possibly unfinished: a question or a message may still be up,
// and the caller deals with it.
void load_by(FilesRig& rig, Route route, const QString& file) {
    if (route == Route::recent) {
        // Noting the file puts it at the head of the list. The window is then told to rebuild its
        // menu, because the action at index 0 must be this file when it is triggered.
        rig.app->settings.note_file(file);
        rig.main_window().show_recent_files();
        rig.main_window().recent_menu->actions()[0]->trigger();
        return;
    }
    // As the desktop delivers a drag: it enters, then drops.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&rig.main_window(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&rig.main_window(), &drop);
    EXPECT_TRUE(drop.isAccepted());
}

TEST(NamedFile, AsksFirstWhenEditsAreUnsaved) {
    struct Case {
        const char* name;
        Route route;
        // A pointer to member names the button without needing a dialog, since every case builds
        // its own rig and the dialog exists only then.
        QPushButton* QuitDialog::*answer;
        bool loaded;
    };
    const Case cases[] = {
        {"recent, no", Route::recent, &QuitDialog::no_button, true},
        {"recent, cancel", Route::recent, &QuitDialog::cancel_button, false},
        {"drop, no", Route::drop, &QuitDialog::no_button, true},
        {"drop, cancel", Route::drop, &QuitDialog::cancel_button, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilesRig rig;
        rig.load(rig.write_file("old.dat", pattern(64)));
        rig.make_unsaved_edit();
        const std::vector<std::uint8_t> edited = rig.image();
        // The new file differs from the old one in length and in pattern, so the image cannot
        // match both.
        const QString next = rig.write_file("next.dat", pattern(128, 7));

        load_by(rig, c.route, next);
        ASSERT_TRUE(rig.quit_dialog_up());
        EXPECT_EQ(rig.app->quit_dialog->windowTitle(), "LOAD DATA");
        EXPECT_EQ(rig.image(), edited) << "nothing replaced before the answer";
        (rig.app->quit_dialog.get()->*c.answer)->click();
        EXPECT_EQ(rig.image(), c.loaded ? pattern(128, 7) : edited);
        // After No the loaded file counts as saved; after Cancel the edit is still there and still
        // unsaved.
        EXPECT_EQ(rig.app->image.data_saved, c.loaded);
        EXPECT_EQ(rig.unexpected_dialogs, 0) << "no open dialog on the way";
    }
}

TEST(NamedFile, YesSavesFirstThenLoads) {
    for (const Route route : {Route::recent, Route::drop}) {
        FilesRig rig;
        rig.load(rig.write_file("old.dat", pattern(64)));
        rig.make_unsaved_edit();
        const std::vector<std::uint8_t> edited = rig.image();
        const QString next = rig.write_file("next.dat", pattern(32, 3));
        load_by(rig, route, next);
        // The save dialog's answer must be ready before Yes is clicked, as the save and the load
        // after it both run within that click.
        rig.answer(rig.path("kept.dat"));
        rig.app->quit_dialog->yes_button->click();
        // The saved file holds the edited bytes, which proves the save came before the load
        // replaced the image.
        EXPECT_EQ(FilesRig::read_file(rig.path("kept.dat")), edited);
        EXPECT_EQ(rig.image(), pattern(32, 3));
    }
}

TEST(NamedFile, TheFileChecksOfLoadApply) {
    for (const Route route : {Route::recent, Route::drop}) {
        FilesRig rig;
        rig.load(rig.write_file("old.dat", pattern(64)));
        // 64K is 65536 bytes, so 65537 is the smallest size that is refused.
        load_by(rig, route, rig.write_file("big.dat", pattern(65537)));
        ASSERT_TRUE(rig.message_up());
        EXPECT_EQ(rig.message_caption(), "LOAD FILE");
        EXPECT_EQ(rig.message_text(), "File is larger than 64K!");
        EXPECT_EQ(rig.image(), pattern(64));
        // Closed before the second load, so that the message checked next can only be the new one.
        rig.press_message_ok();

        // A folder exists under its path but cannot be read as a file, so it leads to the load
        // error and not to the size message.
        ASSERT_TRUE(QDir(rig.dir.path()).mkpath("folder.dat"));
        load_by(rig, route, rig.path("folder.dat"));
        ASSERT_TRUE(rig.message_up());
        EXPECT_TRUE(rig.message_text().startsWith("Load error"))
            << rig.message_text().toStdString();
        EXPECT_EQ(rig.image(), pattern(64));
    }
}

TEST(Drop, OnlyOneLocalFileIsAccepted) {
    FilesRig rig;
    const QString file = rig.write_file("a.dat", pattern(8));
    struct Case {
        const char* name;
        QList<QUrl> urls;
        QString text;
        bool accepted;
    };
    const Case cases[] = {
        {"two files", {QUrl::fromLocalFile(file), QUrl::fromLocalFile(file)}, {}, false},
        {"a web address", {QUrl(QStringLiteral("http://example.invalid/a.dat"))}, {}, false},
        {"text", {}, QStringLiteral("00 11 22"), false},
        // Last: the cases before it find nothing loaded.
        {"one local file", {QUrl::fromLocalFile(file)}, {}, true},
    };
    for (const Case& c : cases) {
        QMimeData mime;
        // An empty list is not set at all, so the text case carries no URL entry rather than an
        // empty one.
        if (!c.urls.isEmpty()) {
            mime.setUrls(c.urls);
        }
        if (!c.text.isEmpty()) {
            mime.setText(c.text);
        }
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&rig.main_window(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted) << c.name;
        // The drop is sent even when the enter was refused, so the drop handling has to turn the
        // data away by itself and cannot rely on the earlier refusal.
        QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&rig.main_window(), &drop);
        EXPECT_EQ(rig.app->image.data_loaded, c.accepted) << c.name;
        // A refused drop is ignored silently; no message comes up.
        EXPECT_FALSE(rig.message_up()) << c.name;
    }
}

} // namespace
} // namespace tarvello::testing
