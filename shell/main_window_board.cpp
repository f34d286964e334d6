// The hardware-status panel and the chip commands of the main window: what the
// board detection found, and the toolbar and menu commands that open the
// chip dialogs or run the empty test.
#include "shell/main_window.h"

#include "operations/board_detection.h"
#include "operations/chip_commands.h"
#include "operations/chip_messages.h"
#include "operations/read_dialog.h"
#include "operations/type_dialog.h"
#include "operations/write_dialog.h"
#include "shell/tarvello_app.h"
#include "widgets/ui_style.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace tarvello {

// Puts the result of the session's board detection on the hardware panel and switches off the chip
// commands that a board without a usable mode cannot run. The tooltip gathers up to two lines, the
// port's description and then the detection's problem; with neither it is empty.
void MainWindow::probe_board() {
    Programmer& programmer = app_.programmer;
    const OpenedPort& opened = app_.session.port();
    QStringList tip;
    if (!opened.description.empty()) {
        tip << QString::fromStdString(opened.description);
    }
    const BoardDetection& found = app_.session.detect();
    hardware_status_label->setText(QLatin1String(board_mode_text(found.detected)));
    if (!found.problem.empty()) {
        tip << QString::fromStdString(found.problem);
    }
    const bool red = !board_usable(found.usable);
    if (red) {
        set_label_background(hardware_status_label, colour_red);
    }
    const QString reason = tip.join(QLatin1Char('\n'));
    hardware_panel->setToolTip(reason);
    hardware_status_label->setToolTip(reason);
    hardware_status_label->setAccessibleDescription(reason);
    // The colour above follows the detection's `usable`, but the commands follow the programmer's
    // `board_mode`, the same value their handlers test. This block only disables, so a later call
    // with a usable mode does not bring the buttons back. Write and Compare are not touched here.
    if (!board_usable(programmer.board_mode)) {
        for (QPushButton* b : {empty_test_button, read_button, type_button}) {
            b->setEnabled(false);
        }
        for (QAction* a : {empty_test_action, read_action, type_action}) {
            a->setEnabled(false);
        }
    }
}

void MainWindow::show_board_answer(bool answers) {
    // Only a change of state goes on. For the answers false, false, true the first saves the
    // status and paints it red, the second returns here, and the third restores. Without this test
    // the second would save the red status as the one to come back to.
    if (answers == !board_lost_) {
        return;
    }
    board_lost_ = !answers;
    if (board_lost_) {
        answered_text_ = hardware_status_label->text();
        // The label's tooltip alone is kept, as `probe_board` gives the panel and the accessible
        // description the same text.
        answered_tip_ = hardware_status_label->toolTip();
        answered_palette_ = hardware_status_label->palette();
        answered_fill_ = hardware_status_label->autoFillBackground();
        const QString reason = QString::fromStdString(board_check_message(BoardCheck::no_answer));
        hardware_status_label->setText(QLatin1String(board_mode_text(BoardMode::none)));
        set_label_background(hardware_status_label, colour_red);
        hardware_panel->setToolTip(reason);
        hardware_status_label->setToolTip(reason);
        hardware_status_label->setAccessibleDescription(reason);
    } else {
        hardware_status_label->setText(answered_text_);
        // Palette and fill flag go back together, since the red background may have replaced both.
        hardware_status_label->setPalette(answered_palette_);
        hardware_status_label->setAutoFillBackground(answered_fill_);
        hardware_panel->setToolTip(answered_tip_);
        hardware_status_label->setToolTip(answered_tip_);
        hardware_status_label->setAccessibleDescription(answered_tip_);
    }
}

void MainWindow::empty_test_command() {
    if (app_.busy() || !board_usable(app_.programmer.board_mode)) {
        return;
    }
    run_empty_test(app_.operation_host());
}

void MainWindow::read_command() {
    if (app_.busy() || !board_usable(app_.programmer.board_mode)) {
        return;
    }
    // Drops a command left from an earlier guard before this one may be held.
    app_.held_command = HeldCommand::none;
    // Committed before the guard, so that a byte still in the cell editor counts as an unsaved
    // edit.
    commit_open_editor();
    if (hold_if_unsaved(QStringLiteral("READ EPROM"), HeldCommand::read)) {
        return;
    }
    show_anew(app_.read_dialog.get());
}

void MainWindow::write_command() {
    // The button's state stands for the command's preconditions, for any caller of this handler.
    if (app_.busy() || !write_button->isEnabled()) {
        return;
    }
    // Write and Compare share one dialog, so each sets the mode before showing it; otherwise the
    // mode of the last use would stay.
    app_.compare_mode = false;
    show_anew(app_.write_dialog.get());
}

void MainWindow::compare_command() {
    if (app_.busy() || !compare_button->isEnabled()) {
        return;
    }
    app_.compare_mode = true;
    show_anew(app_.write_dialog.get());
}

void MainWindow::type_command() {
    if (app_.busy() || !board_usable(app_.programmer.board_mode)) {
        return;
    }
    show_anew(app_.type_dialog.get());
}

} // namespace tarvello
