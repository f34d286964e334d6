// The files loaded or saved lately, in the Data menu's "Recent files", and
// files dropped on the main window. Both load a file the user named without
// the open dialog, through the same unsaved-data guard and file checks.
#include "shell/main_window.h"

#include "shell/tarvello_app.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace tarvello {

namespace {

// The one local file a drag carries, or empty: several files, a link to a
// web page or dragged text cannot become the image.
QString dropped_file(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) {
        return {};
    }
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) {
        return {};
    }
    return urls.first().toLocalFile();
}

// A menu entry: "&3 eprom.dat  (~/chips)". The home folder is written as
// "~" and a long folder is shortened in its middle, where the least telling
// part of a path is. A "&" in a name is doubled so that it is shown rather
// than taken for a shortcut key.
QString recent_entry_text(int number, const QString& path, const QFontMetrics& metrics) {
    const QFileInfo info(path);
    QString folder = QDir::toNativeSeparators(info.absolutePath());
    const QString home = QDir::homePath();
    if (home != QStringLiteral("/") &&
        (folder == home || folder.startsWith(home + QLatin1Char('/')))) {
        folder = QLatin1Char('~') + folder.mid(home.size());
    }
    folder = metrics.elidedText(folder, Qt::ElideMiddle, metrics.averageCharWidth() * 48);
    QString name = info.fileName();
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    folder.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2  (%3)").arg(number).arg(name, folder);
}

} // namespace

void MainWindow::build_recent_menu() {
    recent_menu = data_menu->addMenu(QStringLiteral("&Recent files"));
    clear_recent_action = new QAction(QStringLiteral("&Clear list"), this);
    connect(clear_recent_action, &QAction::triggered, this, [this] {
        app_.settings.clear_recent_files();
        show_recent_files();
    });
    show_recent_files();
}

void MainWindow::show_recent_files() {
    // The list changes when one of its own entries loads a file: that entry
    // is still delivering its click, so the old entries go only once it is
    // done.
    for (QAction* action : recent_menu->actions()) {
        recent_menu->removeAction(action);
        if (action != clear_recent_action) {
            action->deleteLater();
        }
    }
    const QStringList files = app_.settings.recent_files();
    const QFontMetrics metrics(recent_menu->font());
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        QAction* action = recent_menu->addAction(recent_entry_text(i + 1, path, metrics));
        action->setToolTip(path);
        connect(action, &QAction::triggered, this, [this, path] { open_recent_file(path); });
    }
    if (!files.isEmpty()) {
        recent_menu->addSeparator();
        recent_menu->addAction(clear_recent_action);
    }
    recent_menu->setEnabled(!files.isEmpty());
}

void MainWindow::open_recent_file(const QString& path) {
    if (app_.busy()) {
        return;
    }
    if (!QFileInfo::exists(path)) {
        // Told at once, before the guard asks about saving for a load that
        // cannot happen.
        app_.settings.forget_recent_file(path);
        show_recent_files();
        app_.show_message(QStringLiteral("LOAD FILE"),
                          QStringLiteral("Not found, removed from Recent files: %1")
                              .arg(QDir::toNativeSeparators(path)));
        return;
    }
    load_named_file(path);
}

void MainWindow::load_named_file(const QString& path) {
    if (app_.busy()) {
        return;
    }
    app_.held_file = path;
    commit_open_editor();
    if (hold_if_unsaved(QStringLiteral("LOAD DATA"), HeldCommand::load_named)) {
        return;
    }
    load_path(path);
}

// --- dropped files -------------------------------------------------------------

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!app_.busy() && !dropped_file(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!app_.busy() && !dropped_file(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = dropped_file(event->mimeData());
    if (path.isEmpty() || app_.busy()) {
        return;
    }
    event->acceptProposedAction();
    load_named_file(path);
}

} // namespace tarvello
