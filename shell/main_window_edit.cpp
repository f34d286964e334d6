// The Edit menu, beside Data, Eprom and Info: Undo and Redo over the
// image's edits, Find with Find next and Find previous, Go to address, and
// Fill, Copy and Paste over the range selected. The tools themselves are
// editor/edit_tools.h's; the window only gives them their menu and keys.
#include "shell/main_window.h"

#include "editor/edit_tools.h"
#include "editor/search_dialog.h"
#include "shell/tarvello_app.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>

#include <functional>
#include <utility>

namespace tarvello {

void MainWindow::build_edit_menu() {
    edit_tools = new EditTools(
        *view, *undo_stack, this,
        [this](const QString& caption, const QString& text) { app_.show_message(caption, text); });
    edit_menu = new QMenu(QStringLiteral("E&dit"), this);
    menuBar()->insertMenu(eprom_menu->menuAction(), edit_menu);

    // Undo and Redo follow the stack, and do nothing while a chip loop runs:
    // a step undone then would change the image under a write.
    const auto stack_action = [this](const QString& text, const QKeySequence& keys,
                                     void (QUndoStack::*changed)(bool),
                                     std::function<void()> step) {
        QAction* action = edit_menu->addAction(text);
        action->setShortcut(keys);
        action->setEnabled(false);
        connect(undo_stack, changed, action, &QAction::setEnabled);
        connect(action, &QAction::triggered, this, [this, step = std::move(step)] {
            if (!app_.busy()) {
                commit_open_editor();
                step();
            }
        });
        return action;
    };
    undo_action = stack_action(QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                               &QUndoStack::canUndoChanged, [this] { undo_stack->undo(); });
    redo_action =
        stack_action(QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                     &QUndoStack::canRedoChanged, [this] { undo_stack->redo(); });
    edit_menu->addSeparator();

    // Each command does nothing while a chip loop runs, like every other.
    const auto command = [this](const QString& text, const QKeySequence& keys,
                                std::function<void(EditTools&)> tool) {
        QAction* action = edit_menu->addAction(text);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, [this, tool = std::move(tool)] {
            if (!app_.busy()) {
                tool(*edit_tools);
            }
        });
        return action;
    };
    search_action = command(QStringLiteral("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F),
                            [](EditTools& tools) { tools.find(); });
    find_next_action = command(QStringLiteral("Find &next"), QKeySequence(Qt::Key_F3),
                               [](EditTools& tools) { tools.find_next(); });
    find_previous_action =
        command(QStringLiteral("Find &previous"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
                [](EditTools& tools) { tools.find_previous(); });
    edit_menu->addAction(find_action);
    edit_menu->addSeparator();
    fill_action =
        command(QStringLiteral("F&ill..."), QKeySequence(), [](EditTools& tools) { tools.fill(); });
    copy_action = command(QStringLiteral("&Copy"), QKeySequence(QKeySequence::Copy),
                          [](EditTools& tools) { tools.copy(); });
    paste_action = command(QStringLiteral("&Paste"), QKeySequence(QKeySequence::Paste),
                           [](EditTools& tools) { tools.paste(); });
    enable_edit_commands(false);
}

void MainWindow::enable_edit_commands(bool on) {
    for (QAction* action : {search_action, find_next_action, find_previous_action, fill_action,
                            copy_action, paste_action}) {
        action->setEnabled(on);
    }
}

} // namespace tarvello
