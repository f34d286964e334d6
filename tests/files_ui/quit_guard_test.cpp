// The unsaved-data guard in front of Exit, Load, Read and the main window's
// own close box, through the quit dialog's buttons: every row of the
// outcome table, with a failed save stopping a held Load or Read.

#include "tests/files_ui/files_rig.h"

#include "operations/read_dialog.h"
#include "shell/quit_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvello::testing {
namespace {

enum class Command { exit, load, read, close_box };
enum class Answer { none, yes, no, cancel };
enum class SaveDialog { none, completes, cannot_create, cancelled };

struct Row {
    const char* name;
    Command command;
    bool unsaved;
    Answer answer;
    SaveDialog save;
    // Outcome.
    bool ended;
    bool close_allowed;
    bool file_saved;
    bool load_ran; // the open dialog came up and the new file replaced the image
    bool read_dialog_shown;
};

const Row rows[] = {
    // Exit.
    {"exit, nothing unsaved", Command::exit, false, Answer::none, SaveDialog::none, true, true,
     false, false, false},
    {"exit, yes, save completes", Command::exit, true, Answer::yes, SaveDialog::completes, true,
     true, true, false, false},
    {"exit, yes, save cannot create", Command::exit, true, Answer::yes, SaveDialog::cannot_create,
     false, false, false, false, false},
    {"exit, yes, save cancelled", Command::exit, true, Answer::yes, SaveDialog::cancelled, false,
     false, false, false, false},
    {"exit, no", Command::exit, true, Answer::no, SaveDialog::none, true, true, false, false,
     false},
    {"exit, cancel", Command::exit, true, Answer::cancel, SaveDialog::none, false, false, false,
     false, false},
    // The close box asks exactly like Exit.
    {"close box, nothing unsaved", Command::close_box, false, Answer::none, SaveDialog::none, true,
     true, false, false, false},
    {"close box, yes, save completes", Command::close_box, true, Answer::yes, SaveDialog::completes,
     true, true, true, false, false},
    {"close box, yes, save cancelled", Command::close_box, true, Answer::yes, SaveDialog::cancelled,
     false, false, false, false, false},
    {"close box, no", Command::close_box, true, Answer::no, SaveDialog::none, true, true, false,
     false, false},
    {"close box, cancel", Command::close_box, true, Answer::cancel, SaveDialog::none, false, false,
     false, false, false},
    // Load.
    {"load, nothing unsaved", Command::load, false, Answer::none, SaveDialog::none, false, true,
     false, true, false},
    {"load, yes, save completes", Command::load, true, Answer::yes, SaveDialog::completes, false,
     true, true, true, false},
    // The only copy of the edits is in memory: no load after a failed save.
    {"load, yes, save cannot create", Command::load, true, Answer::yes, SaveDialog::cannot_create,
     false, false, false, false, false},
    {"load, yes, save cancelled", Command::load, true, Answer::yes, SaveDialog::cancelled, false,
     true, false, false, false},
    {"load, no", Command::load, true, Answer::no, SaveDialog::none, false, true, false, true,
     false},
    {"load, cancel", Command::load, true, Answer::cancel, SaveDialog::none, false, true, false,
     false, false},
    // Read.
    {"read, nothing unsaved", Command::read, false, Answer::none, SaveDialog::none, false, true,
     false, false, true},
    {"read, yes, save completes", Command::read, true, Answer::yes, SaveDialog::completes, false,
     true, true, false, true},
    {"read, yes, save cannot create", Command::read, true, Answer::yes, SaveDialog::cannot_create,
     false, false, false, false, false},
    {"read, yes, save cancelled", Command::read, true, Answer::yes, SaveDialog::cancelled, false,
     true, false, false, false},
    {"read, no", Command::read, true, Answer::no, SaveDialog::none, false, true, false, false,
     true},
    {"read, cancel", Command::read, true, Answer::cancel, SaveDialog::none, false, true, false,
     false, false},
};

const char* caption_of(Command command) {
    switch (command) {
    case Command::load:
        return "LOAD DATA";
    case Command::read:
        return "READ EPROM";
    default:
        return "EXIT";
    }
}

void start(FilesRig& rig, Command command) {
    switch (command) {
    case Command::exit:
        rig.main_window().exit_button->click();
        break;
    case Command::load:
        rig.main_window().load_button->click();
        break;
    case Command::read:
        rig.main_window().read_button->click();
        break;
    case Command::close_box:
        rig.main_window().close();
        break;
    }
    FilesRig::settle();
}

void answer_quit_dialog(FilesRig& rig, Answer answer) {
    QuitDialog& dialog = *rig.app->quit_dialog;
    switch (answer) {
    case Answer::yes:
        dialog.yes_button->click();
        break;
    case Answer::no:
        dialog.no_button->click();
        break;
    case Answer::cancel:
        dialog.cancel_button->click();
        break;
    case Answer::none:
        break;
    }
    FilesRig::settle();
}

TEST(QuitGuard, OutcomeOfEveryGuardedCommand) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FilesRig rig(true);
        const auto first = pattern(8192, 1);
        const auto second = pattern(4096, 2);
        rig.load(rig.write_file("first.dat", first));
        rig.write_file("second.dat", second);
        if (row.unsaved) {
            rig.make_unsaved_edit();
        }
        const std::vector<std::uint8_t> edited = rig.image();
        rig.calls.clear();

        switch (row.save) {
        case SaveDialog::completes:
            rig.answer(rig.path("saved.dat"));
            break;
        case SaveDialog::cannot_create:
            rig.answer(rig.path("no/such/folder/saved.dat"));
            break;
        case SaveDialog::cancelled:
            rig.cancel_next();
            break;
        case SaveDialog::none:
            break;
        }
        // Should the open dialog come up, it is answered with the second file.
        rig.answer(rig.path("second.dat"));

        start(rig, row.command);
        if (row.unsaved) {
            ASSERT_TRUE(rig.quit_dialog_up());
            EXPECT_EQ(rig.app->quit_dialog->windowTitle(), caption_of(row.command));
            EXPECT_FALSE(rig.main_window().isEnabled());
            answer_quit_dialog(rig, row.answer);
            EXPECT_FALSE(rig.quit_dialog_up());
        } else {
            EXPECT_FALSE(rig.quit_dialog_up());
        }

        EXPECT_EQ(rig.program_ended(), row.ended);
        EXPECT_EQ(rig.app->image.close_allowed, row.close_allowed);
        EXPECT_EQ(rig.exists(rig.path("saved.dat")), row.file_saved);
        if (row.file_saved) {
            EXPECT_EQ(FilesRig::read_file(rig.path("saved.dat")), edited);
        }
        EXPECT_EQ(rig.app->read_dialog->isVisible(), row.read_dialog_shown);

        QStringList titles;
        for (const DialogCall& call : rig.calls) {
            titles << call.title;
        }
        QStringList expected_titles;
        if (row.save != SaveDialog::none) {
            expected_titles << "Save Data";
        }
        if (row.load_ran) {
            expected_titles << "Load Data";
        }
        EXPECT_EQ(titles, expected_titles);

        if (!row.ended) {
            if (row.load_ran) {
                EXPECT_EQ(rig.image(), second);
                EXPECT_TRUE(rig.app->image.data_saved);
            } else {
                // The edits are still in memory, and still count as unsaved
                // unless a save completed.
                EXPECT_EQ(rig.image(), edited);
                EXPECT_EQ(rig.app->image.data_saved, !row.unsaved || row.file_saved);
            }
        }
        if (row.save == SaveDialog::cannot_create) {
            ASSERT_TRUE(rig.message_up());
            EXPECT_EQ(rig.message_caption(), "SAVE FILE");
            EXPECT_EQ(rig.message_text(), "Save error: No such file or directory");
        } else if (!row.ended) {
            EXPECT_FALSE(rig.message_up());
        }
        if (!row.ended && !row.read_dialog_shown) {
            EXPECT_TRUE(rig.main_window().isEnabled());
        }
    }
}

TEST(QuitGuard, NothingLoadedExitEndsAtOnce) {
    FilesRig rig;
    // data_saved false alone is not an unsaved edit while nothing is loaded.
    rig.app->image.data_saved = false;
    rig.main_window().exit_button->click();
    EXPECT_FALSE(rig.quit_dialog_up());
    EXPECT_TRUE(rig.program_ended());
}

TEST(QuitGuard, AfterExitCancelTheCloseBoxStillAsksAndNoEnds) {
    FilesRig rig;
    rig.load(rig.write_file("chip.dat", pattern(512)));
    rig.make_unsaved_edit();
    start(rig, Command::exit);
    answer_quit_dialog(rig, Answer::cancel);
    ASSERT_FALSE(rig.program_ended());

    start(rig, Command::close_box);
    ASSERT_TRUE(rig.quit_dialog_up());
    EXPECT_EQ(rig.app->quit_dialog->windowTitle(), "EXIT");
    answer_quit_dialog(rig, Answer::no);
    EXPECT_TRUE(rig.program_ended());
    EXPECT_EQ(rig.calls.size(), 1u); // only the first load's dialog
}

// After Exit answered Cancel, the image is replaced (answer No); with
// nothing left to lose, Exit and the close box must end the program.
TEST(QuitGuard, NothingToLoseAfterACancelledExitThenEnds) {
    for (const Command replace : {Command::load, Command::read}) {
        for (const Command finish : {Command::exit, Command::close_box}) {
            SCOPED_TRACE(std::string(replace == Command::load ? "load" : "read") + " then " +
                         (finish == Command::exit ? "exit" : "close box"));
            FilesRig rig(true);
            rig.load(rig.write_file("chip.dat", pattern(8192, 3)));
            rig.make_unsaved_edit();
            start(rig, Command::exit);
            answer_quit_dialog(rig, Answer::cancel);
            ASSERT_FALSE(rig.app->image.close_allowed);

            rig.answer(rig.write_file("other.dat", pattern(100, 4)));
            start(rig, replace);
            ASSERT_TRUE(rig.quit_dialog_up());
            answer_quit_dialog(rig, Answer::no);
            if (replace == Command::read) {
                ASSERT_TRUE(rig.app->read_dialog->isVisible());
                rig.app->read_dialog->ok_button->click();
                ASSERT_FALSE(rig.message_up()) << rig.message_text().toStdString();
                EXPECT_EQ(rig.main_window().data_status_label->text(), "Data loaded");
            }
            ASSERT_TRUE(rig.app->image.data_saved);

            start(rig, finish);
            EXPECT_FALSE(rig.quit_dialog_up());
            EXPECT_TRUE(rig.program_ended());
        }
    }
}

TEST(QuitGuard, RightAfterALoadOrAReadNothingAsks) {
    FilesRig rig(true);
    rig.load(rig.write_file("chip.dat", pattern(8192, 3)));
    rig.make_unsaved_edit();
    rig.save(rig.path("saved.dat"));
    rig.load(rig.path("saved.dat"));
    EXPECT_FALSE(rig.quit_dialog_up());
    rig.read_chip();
    EXPECT_FALSE(rig.quit_dialog_up());
    rig.main_window().read_button->click();
    EXPECT_FALSE(rig.quit_dialog_up());
    EXPECT_TRUE(rig.app->read_dialog->isVisible());
    rig.app->read_dialog->cancel_button->click();
    rig.answer(rig.path("chip.dat"));
    rig.main_window().load_button->click();
    EXPECT_FALSE(rig.quit_dialog_up());
    EXPECT_EQ(rig.image(), pattern(8192, 3));
}

TEST(QuitGuard, ClosingTheQuitDialogOnlyHidesIt) {
    for (const bool by_escape : {false, true}) {
        SCOPED_TRACE(by_escape ? "escape" : "close box");
        FilesRig rig;
        rig.load(rig.write_file("chip.dat", pattern(512)));
        rig.make_unsaved_edit();
        rig.answer(rig.path("chip.dat"));
        start(rig, Command::load);
        ASSERT_TRUE(rig.quit_dialog_up());
        if (by_escape) {
            press_key_in(rig.app->quit_dialog.get(), Qt::Key_Escape);
        } else {
            rig.app->quit_dialog->close();
        }
        FilesRig::settle();
        EXPECT_FALSE(rig.quit_dialog_up());
        EXPECT_TRUE(rig.main_window().isEnabled());
        EXPECT_TRUE(rig.app->image.close_allowed);
        EXPECT_FALSE(rig.app->image.data_saved);
        EXPECT_EQ(rig.calls.size(), 1u); // no open dialog for the held load
    }
}

TEST(QuitGuard, MainCloseBoxUnderTheQuitDialogLeavesTheHeldCommand) {
    for (const Command held : {Command::load, Command::read}) {
        SCOPED_TRACE(caption_of(held));
        FilesRig rig(held == Command::read);
        rig.load(rig.write_file("chip.dat", pattern(512)));
        rig.make_unsaved_edit();
        start(rig, held);
        ASSERT_TRUE(rig.quit_dialog_up());
        const HeldCommand pending = rig.app->held_command;
        // The window manager still offers the greyed main window's close box.
        rig.main_window().close();
        FilesRig::settle();
        EXPECT_TRUE(rig.quit_dialog_up());
        EXPECT_EQ(rig.app->held_command, pending);
        EXPECT_EQ(rig.app->quit_dialog->windowTitle(), QString(caption_of(held)));
        EXPECT_FALSE(rig.program_ended());
    }
}

TEST(QuitGuard, SessionLogoutAsksLikeExit) {
    FilesRig rig;
    EXPECT_TRUE(rig.app->session_may_end()); // nothing loaded
    rig.load(rig.write_file("chip.dat", pattern(512)));
    EXPECT_TRUE(rig.app->session_may_end()); // loaded, nothing changed
    EXPECT_FALSE(rig.quit_dialog_up());

    rig.make_unsaved_edit();
    EXPECT_FALSE(rig.app->session_may_end());
    ASSERT_TRUE(rig.quit_dialog_up());
    EXPECT_EQ(rig.app->quit_dialog->windowTitle(), QStringLiteral("EXIT"));
    EXPECT_EQ(rig.app->held_command, HeldCommand::exit);
    EXPECT_FALSE(rig.program_ended());

    // Asked again while the question is up: it stays the same question.
    rig.app->held_command = HeldCommand::load;
    EXPECT_FALSE(rig.app->session_may_end());
    EXPECT_EQ(rig.app->held_command, HeldCommand::load);
}

} // namespace
} // namespace tarvello::testing
