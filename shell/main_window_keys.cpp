// The main window's keyboard and wheel: the menu shortcuts, the page keys
// and the mouse wheel wherever the window has the focus, and Escape to
// abandon a cell edit. Typing into the grids is the typing run's
// (editor/typing_run.h).
#include "shell/main_window.h"

#include "editor/string_grid.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWheelEvent>

namespace tarvello {

namespace {

// One notch of a mouse wheel, in eighths of a degree.
constexpr int wheel_notch = 120;

} // namespace

void MainWindow::build_keyboard() {
    load_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    save_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    exit_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    read_action->setShortcut(QKeySequence(Qt::Key_F5));
    write_action->setShortcut(QKeySequence(Qt::Key_F6));
    compare_action->setShortcut(QKeySequence(Qt::Key_F7));
    empty_test_action->setShortcut(QKeySequence(Qt::Key_F8));
    find_action = new QAction(QStringLiteral("&Go to address"), this);
    find_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    find_action->setEnabled(false);
    connect(find_action, &QAction::triggered, this, &MainWindow::find_command);
    build_edit_menu();

    // The page keys work wherever the focus is in the window; a grid with
    // the focus still takes them itself, to move its own cell as well.
    const auto page_key = [this](const QKeySequence& keys, QPushButton* button,
                                 void (MainWindow::*command)()) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        addAction(action);
        connect(action, &QAction::triggered, this, [this, button, command] {
            if (button->isEnabled()) {
                (this->*command)();
            }
        });
    };
    page_key(QKeySequence(Qt::Key_PageUp), previous_page_button, &MainWindow::previous_page);
    page_key(QKeySequence(Qt::Key_PageDown), next_page_button, &MainWindow::next_page);
    page_key(QKeySequence(Qt::CTRL | Qt::Key_Home), first_page_button, &MainWindow::first_page);
    page_key(QKeySequence(Qt::CTRL | Qt::Key_End), last_page_button, &MainWindow::last_page);

    // The buttons' tips name the key that does the same ("Read (F5)"), so
    // the keys are learnt from the mouse; the accessible names stay the
    // buttons' own.
    const auto tip = [](QPushButton* button, const QString& name, const QKeySequence& keys) {
        button->setToolTip(keys.isEmpty() ? name
                                          : QStringLiteral("%1 (%2)").arg(
                                                name, keys.toString(QKeySequence::NativeText)));
    };
    tip(exit_button, QStringLiteral("Exit"), exit_action->shortcut());
    tip(load_button, QStringLiteral("Load"), load_action->shortcut());
    tip(save_button, QStringLiteral("Save"), save_action->shortcut());
    tip(empty_test_button, QStringLiteral("Empty test"), empty_test_action->shortcut());
    tip(read_button, QStringLiteral("Read"), read_action->shortcut());
    tip(write_button, QStringLiteral("Write"), write_action->shortcut());
    tip(compare_button, QStringLiteral("Compare"), compare_action->shortcut());
    tip(type_button, QStringLiteral("Type"), type_action->shortcut());
    tip(first_page_button, QStringLiteral("First page"), QKeySequence(Qt::CTRL | Qt::Key_Home));
    tip(previous_page_button, QStringLiteral("Previous page"), QKeySequence(Qt::Key_PageUp));
    tip(next_page_button, QStringLiteral("Next page"), QKeySequence(Qt::Key_PageDown));
    tip(last_page_button, QStringLiteral("Last page"), QKeySequence(Qt::CTRL | Qt::Key_End));
    tip(find_button, QStringLiteral("Go to address"), find_action->shortcut());

    // A shortcut leaves the focus in the cell editor, so it would not
    // commit the edit before its command turns the page, loads over the
    // image or exits: the open edit is committed first, as for a button.
    QList<QAction*> shortcut_actions = actions();
    for (QMenu* menu : {data_menu, edit_menu, eprom_menu}) {
        shortcut_actions += menu->actions();
    }
    for (QAction* action : shortcut_actions) {
        action->installEventFilter(this);
    }
    for (StringGrid* grid : {address_grid, hex_grid, ascii_grid}) {
        grid->installEventFilter(this);
    }
}

bool MainWindow::keyboard_event(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Shortcut:
        if (qobject_cast<QAction*>(watched) != nullptr) {
            commit_open_editor();
        }
        return false;
    case QEvent::ShortcutOverride: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_PageUp && key != Qt::Key_PageDown && key != Qt::Key_Home &&
            key != Qt::Key_End) {
            return false;
        }
        if (watched == hex_grid || watched == ascii_grid) {
            event->accept();
            return true;
        }
        if (watched == hex_editor || watched == ascii_editor) {
            // A one- or two-character field has no use for Ctrl+Home and
            // Ctrl+End: they turn the page from there too.
            event->ignore();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress:
        return key_press(watched, static_cast<QKeyEvent*>(event));
    case QEvent::Wheel:
        if (watched == address_grid || watched == hex_grid || watched == ascii_grid) {
            wheel_turn(static_cast<QWheelEvent*>(event));
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool MainWindow::key_press(QObject* watched, QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && (watched == hex_editor || watched == ascii_editor)) {
        abandon_edit();
        return true;
    }
    return false;
}

void MainWindow::abandon_edit() {
    // Closed without a commit: the byte keeps its value.
    if (hex_editor->isVisible()) {
        close_editor(hex_editor, hex_grid);
    } else {
        close_editor(ascii_editor, ascii_grid);
    }
}

void MainWindow::wheel_turn(QWheelEvent* event) {
    wheel_rest_ += event->angleDelta().y();
    while (wheel_rest_ >= wheel_notch || wheel_rest_ <= -wheel_notch) {
        const bool back = wheel_rest_ > 0;
        wheel_rest_ += back ? -wheel_notch : wheel_notch;
        commit_open_editor();
        // Turning the wheel away from the user goes back, as in a list.
        QPushButton* button = back ? previous_page_button : next_page_button;
        if (button->isEnabled()) {
            back ? previous_page() : next_page();
        }
    }
}

} // namespace tarvello
