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

// Issues the commands that would discard the image or end the program, and checks whether the quit
// dialog comes up and what its answer does. start() issues a command, answer_quit_dialog() presses
// a button, and the checks then read the flags on rig.app, the saved file and the list of file
// dialogs opened. Answers for the file dialogs are queued on the rig before the command starts,
// because the dialogs need them while it runs. The table test covers single commands from a fresh
// rig; the tests after it cover sequences, other ways to close the quit dialog, and a session
// logout.
enum class Command { exit, load, read, close_box };
enum class Answer { none, yes, no, cancel };
enum class SaveDialog { none, completes, cannot_create, cancelled };

// A row names what differs from the quiet case: nothing unsaved, no
// question asked, no save dialog, and none of the outcomes.
struct Row {
    // Designated initializers must name the fields in declaration order, so moving a field here
    // means moving it in the rows below.
    const char* name;
    Command command;
    bool unsaved = false;
    Answer answer = Answer::none;
    SaveDialog save = SaveDialog::none;
    // Outcome.
    bool ended = false;
    // Expected image.close_allowed afterwards. It is false after an Exit or close box that was
    // cancelled, and after a save that could not create its file; a cancelled Load or Read leaves
    // it true.
    bool close_allowed = false;
    bool file_saved = false;
    bool load_ran = false; // the open dialog came up and the new file replaced the image
    bool read_dialog_shown = false;
};

// Fields left out keep the defaults above, so a row without outcomes expects the command to be
// stopped. A cancelled save and one that cannot create its file both stop a held Load or Read, but
// differ in close_allowed: true after the first, false after the second.
const Row rows[] = {
    // Exit.
    {.name = "exit, nothing unsaved",
     .command = Command::exit,
     .ended = true,
     .close_allowed = true},
    {.name = "exit, yes, save completes",
     .command = Command::exit,
     .unsaved = true,
     .answer = Answer::yes,
     .save = SaveDialog::completes,
     .ended = true,
     .close_allowed = true,
     .file_saved = true},
    {.name = "exit, yes, save cannot create",
     .command = Command::exit,
     .unsaved = true,
     .answer = Answer::yes,
     .save = SaveDialog::cannot_create},
    {.name = "exit, yes, save cancelled",
     .command = Command::exit,
     .unsaved = true,
     .answer = Answer::yes,
     .save = SaveDialog::cancelled},
    {.name = "exit, no",
     .command = Command::exit,
     .unsaved = true,
     .answer = Answer::no,
     .ended = true,
     .close_allowed = true},
    {.name = "exit, cancel", .command = Command::exit, .unsaved = true, .answer = Answer::cancel},
    // The close box asks exactly like Exit.
    {.name = "close box, nothing unsaved",
     .command = Command::close_box,
     .ended = true,
     .close_allowed = true},
    {.name = "close box, yes, save completes",
     .command = Command::close_box,
     .unsaved = true,
     .answer = Answer::yes,
     .save = SaveDialog::completes,
     .ended = true,
     .close_allowed = true,
     .file_saved = true},
    {.name = "close box, yes, save cancelled",
     .command = Command::close_box,
     .unsaved = true,
     .answer = Answer::yes,
     .save = SaveDialog::cancelled},
    {.name = "close box, no",
     .command = Command::close_box,
     .unsaved = true,
     .answer = Answer::no,
     .ended = true,
     .close_allowed = true},
    {.name = "close box, cancel",
     .command = Command::close_box,
     .unsaved = true,
     .answer = Answer::cancel},
    // Load.
    {.name = "load, nothing unsaved",
     .command = Command::load,
     .close_allowed = true,
     .load_ran = true},
    {.name = "load, yes, save completes",
     .command = Command::load,
     .unsaved = true,
     .answer = Answer::yes,
     .save = SaveDialog::completes,
     .close_allowed = true,
     .file_saved = true,
     .load_ran = true},
    // The only copy of the edits is in memory: no load after a failed save.
    {.name = "load, yes, save cannot create",
     .command = Command::load,
     .unsaved = true,
     .answer = Answer::yes,
     .save = SaveDialog::cannot_create},
    {.name = "load, yes, save cancelled",
     .command = Command::load,
     .unsaved = true,
     .answer = Answer::yes,
     .save = SaveDialog::cancelled,
     .close_allowed = true},
    {.name = "load, no",
     .command = Command::load,
     .unsaved = true,
     .answer = Answer::no,
     .close_allowed = true,
     .load_ran = true},
    {.name = "load, cancel",
     .command = Command::load,
     .unsaved = true,
     .answer = Answer::cancel,
     .close_allowed = true},
    // Read.
    {.name = "read, nothing unsaved",
     .command = Command::read,
     .close_allowed = true,
     .read_dialog_shown = true},
    {.name = "read, yes, save completes",
     .command = Command::read,
     .unsaved = true,
     .answer = Answer::yes,
     .save = SaveDialog::completes,
     .close_allowed = true,
     .file_saved = true,
     .read_dialog_shown = true},
    {.name = "read, yes, save cannot create",
     .command = Command::read,
     .unsaved = true,
     .answer = Answer::yes,
     .save = SaveDialog::cannot_create},
    {.name = "read, yes, save cancelled",
     .command = Command::read,
     .unsaved = true,
     .answer = Answer::yes,
     .save = SaveDialog::cancelled,
     .close_allowed = true},
    {.name = "read, no",
     .command = Command::read,
     .unsaved = true,
     .answer = Answer::no,
     .close_allowed = true,
     .read_dialog_shown = true},
    {.name = "read, cancel",
     .command = Command::read,
     .unsaved = true,
     .answer = Answer::cancel,
     .close_allowed = true},
};

// The close box shares the default case with Exit, because it puts up the same question under the
// same title.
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

// close() sends the window a close event, as its close box would. Events are settled before
// returning, so the caller can check the dialogs straight away.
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

// Answer::none presses nothing; it belongs to the rows with nothing unsaved, for which the table
// test does not call this.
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

// Each row gets a rig of its own, so no flag left by one outcome can reach the next. The steps are
// load, edit if the row asks for it, queue the file answers, issue the command, answer the
// question, compare.
TEST(QuitGuard, OutcomeOfEveryGuardedCommand) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FilesRig rig(true);
        // The two files differ in length too, so a replaced image cannot pass for the kept one.
        const auto first = pattern(8192, 1);
        const auto second = pattern(4096, 2);
        rig.load(rig.write_file("first.dat", first));
        rig.write_file("second.dat", second);
        if (row.unsaved) {
            rig.make_unsaved_edit();
        }
        // Taken after the edit and before the command: this is what saved.dat must hold after a
        // completed save, and what memory must still hold when no load ran.
        const std::vector<std::uint8_t> edited = rig.image();
        // The load above is recorded as a file dialog call too; without this its title would turn
        // up in the list compared below.
        rig.calls.clear();

        // Queued ahead of the open dialog's answer because the save comes first: for a Load
        // answered Yes, saved.dat goes to the save and second.dat to the open. Where no save is
        // due, second.dat is first in line.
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
        // Comparing whole lists catches an extra dialog as well as a missing one or a wrong order.
        // Load with Yes and a completed save expects Save Data, then Load Data; Load with Cancel
        // expects an empty list.
        QStringList expected_titles;
        if (row.save != SaveDialog::none) {
            expected_titles << "Save Data";
        }
        if (row.load_ran) {
            expected_titles << "Load Data";
        }
        EXPECT_EQ(titles, expected_titles);

        // The image is not looked at once the program has ended.
        if (!row.ended) {
            if (row.load_ran) {
                EXPECT_EQ(rig.image(), second);
                EXPECT_TRUE(rig.app->image.data_saved);
            } else {
                // The edits are still in memory, and still count as unsaved
                // unless a save completed.
                EXPECT_EQ(rig.image(), edited);
                // A row that began clean stays saved, and an edited one becomes saved through a
                // completed save. So Load with Cancel expects false, and Read after a completed
                // save expects true.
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
        // Holds for the failed saves too, whose message is still up at this point. Rows with the
        // read dialog up are left out.
        if (!row.ended && !row.read_dialog_shown) {
            EXPECT_TRUE(rig.main_window().isEnabled());
        }
    }
}

TEST(QuitGuard, NothingLoadedExitEndsAtOnce) {
    FilesRig rig;
    // data_saved false alone is not an unsaved edit while nothing is loaded.
    rig.app->image.data_saved = false;
    // Nothing is settled between the click and the checks, so the end must come within the click
    // itself.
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

    // The cancelled Exit must not leave anything that lets this close through unasked, nor
    // anything that blocks it after No.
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
            // This is the state the cancelled Exit leaves behind. It must not hold back the final
            // Exit or close box once the image has been replaced.
            ASSERT_FALSE(rig.app->image.close_allowed);

            // Used when replace is Load; a Read opens no file dialog and leaves this answer
            // waiting.
            rig.answer(rig.write_file("other.dat", pattern(100, 4)));
            start(rig, replace);
            ASSERT_TRUE(rig.quit_dialog_up());
            answer_quit_dialog(rig, Answer::no);
            if (replace == Command::read) {
                ASSERT_TRUE(rig.app->read_dialog->isVisible());
                // Answering No has just opened the read dialog. The image is not replaced until OK
                // runs the read.
                rig.app->read_dialog->ok_button->click();
                // The verified read's words, and nothing else.
                ASSERT_TRUE(rig.message_text().startsWith("Read 8192 bytes: verified"))
                    << rig.message_text().toStdString();
                rig.press_message_ok();
                EXPECT_EQ(rig.main_window().data_status_label->text(), "Data loaded");
            }
            // A replaced image carries no edits, and that is why the last command may end the
            // program without a question.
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
    // The save clears the unsaved state, so the load that follows has nothing to ask about.
    rig.save(rig.path("saved.dat"));
    rig.load(rig.path("saved.dat"));
    EXPECT_FALSE(rig.quit_dialog_up());
    rig.read_chip();
    EXPECT_FALSE(rig.quit_dialog_up());
    rig.main_window().read_button->click();
    EXPECT_FALSE(rig.quit_dialog_up());
    EXPECT_TRUE(rig.app->read_dialog->isVisible());
    // Cancelled so that the Load below starts from the main window, with the image still free of
    // edits.
    rig.app->read_dialog->cancel_button->click();
    rig.answer(rig.path("chip.dat"));
    rig.main_window().load_button->click();
    EXPECT_FALSE(rig.quit_dialog_up());
    // The edit was saved to saved.dat, so chip.dat still holds the original bytes.
    EXPECT_EQ(rig.image(), pattern(8192, 3));
}

// Both ways out must act like Cancel: the held Load is dropped and the edit stays in memory, still
// unsaved.
TEST(QuitGuard, ClosingTheQuitDialogOnlyHidesIt) {
    for (const bool by_escape : {false, true}) {
        SCOPED_TRACE(by_escape ? "escape" : "close box");
        FilesRig rig;
        rig.load(rig.write_file("chip.dat", pattern(512)));
        rig.make_unsaved_edit();
        // Queued so that a load let through by mistake would have a file to open and show up as a
        // second call.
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

// A close request while the question is up must not turn a held Load or Read into an Exit, or the
// answer to the question would end the program instead of running the command.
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

// session_may_end() returns without waiting for the user: true when no edit would be lost, and
// false when there are unsaved edits, in which case it also opens the quit dialog with exit as the
// held command.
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
    // The held command was set to load by hand as a marker: had this second call put the question
    // anew, it would be exit again.
    EXPECT_FALSE(rig.app->session_may_end());
    EXPECT_EQ(rig.app->held_command, HeldCommand::load);
}

} // namespace
} // namespace tarvello::testing
