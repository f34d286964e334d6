#include "widgets/dialog_base.h"

#include "widgets/ui_style.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QShowEvent>

namespace tarvello {

namespace {

Qt::WindowFlags flags_for(DialogBase::BorderIcons icons) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons == DialogBase::BorderIcons::close_box) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    return flags;
}

} // namespace

DialogBase::DialogBase(const QString& caption, int client_width, int client_height,
                       BorderIcons icons, const QFont& font)
    : QDialog(nullptr, flags_for(icons)), icons_(icons) {
    setWindowTitle(caption);
    setFont(font);
    setModal(false);
    setFixedSize(client_width, client_height);
    setSizeGripEnabled(false);
    center_on_screen(this);
}

void DialogBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window manager restoring a minimised window is not a show by the
    // program; only the program's own shows run the handler.
    if (!event->spontaneous()) {
        on_show();
    }
}

void DialogBase::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) {
        on_hide();
    }
}

void DialogBase::closeEvent(QCloseEvent* event) {
    if (icons_ == BorderIcons::none) {
        // No close box: the buttons are the only way out.
        event->ignore();
        return;
    }
    // The close box only hides the window.
    event->ignore();
    setVisible(false);
}

void DialogBase::reject() {
    // Escape presses the Cancel button; it never just closes the dialog.
    if (isEnabled()) {
        cancel_pressed();
    }
}

} // namespace tarvello
