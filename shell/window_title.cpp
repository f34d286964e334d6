/*
 * Builds the title from plain facts passed in, so the text depends on no window state; the board
 * note is made separately and handed over as one of those facts.
 */
#include "shell/window_title.h"

#include "operations/port_setup.h"

#include <QFileInfo>

namespace tarvello {

namespace {

const QString dash = QStringLiteral(" \u2014 ");

} // namespace

QString window_title(const TitleFacts& facts) {
    QString title = QStringLiteral("Tarvello");
    if (facts.has_image) {
        const QString name = facts.file_path.isEmpty() ? QStringLiteral("Untitled")
                                                       : QFileInfo(facts.file_path).fileName();
        // An unsaved /tmp/a.dat gives "*a.dat — Tarvello"; without an image, the unsaved flag is
        // ignored.
        title = (facts.unsaved ? QStringLiteral("*") : QString()) + name + dash + title;
    }
    if (!facts.board_note.isEmpty()) {
        title += dash + facts.board_note;
    }
    return title;
}

// Empty for a real board, which makes window_title() leave out the dash too.
QString board_title_note(const OpenedPort& port) {
    if (!port.simulated) {
        return {};
    }
    const QString chip = QString::fromStdString(port.simulated_chip);
    return chip.isEmpty() ? QStringLiteral("simulated board")
                          : QStringLiteral("simulated %1 board").arg(chip);
}

} // namespace tarvello
