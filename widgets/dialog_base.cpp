#include "widgets/dialog_base.h"

#include "widgets/ui_style.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>

namespace tarvello {

namespace {

// Only the title-bar buttons the window really has: a close box where the
// dialog may be closed that way, never a minimise or maximise button (a
// minimised dialog would leave the main window disabled with nothing on
// the screen to answer).
Qt::WindowFlags flags_for(DialogBase::BorderIcons icons) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons == DialogBase::BorderIcons::close_box) {
        flags |= Qt::WindowCloseButtonHint;
    }
    return flags;
}

bool is_enter(const QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->key() == Qt::Key_Return) {
        return mods == Qt::NoModifier;
    }
    // The keypad's Enter comes with the keypad modifier.
    return event->key() == Qt::Key_Enter && (mods & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

DialogBase::DialogBase(QWidget* owner, const QString& caption, int client_width, int client_height,
                       BorderIcons icons, const QFont& font)
    : QDialog(nullptr, flags_for(icons)), icons_(icons), design_width_(client_width) {
    setWindowTitle(caption);
    setFont(font);
    setModal(false);
    setFixedSize(client_width, client_height);
    setSizeGripEnabled(false);
    center_on_screen(this);
    if (owner != nullptr) {
        // The link has to be on the native windows before the first show,
        // when the window manager reads it. A widget parent would do the
        // same, but would also disable the dialog with the main window.
        owner->winId();
        winId();
        windowHandle()->setTransientParent(owner->windowHandle());
    }
    focus_follower_ = connect(qApp, &QApplication::focusChanged, this,
                              [this](QWidget*, QWidget* now) { mark_default(now); });
}

DialogBase::~DialogBase() {
    disconnect(focus_follower_);
}

void DialogBase::set_default_button(QPushButton* button) {
    default_button_ = button;
    mark_default(focusWidget());
}

void DialogBase::mark_default(QWidget* focused) {
    if (focused != nullptr && focused->window() != this) {
        return;
    }
    auto* button = qobject_cast<QPushButton*>(focused);
    if (button == nullptr) {
        button = default_button_;
    }
    // Marking one button the default unmarks the others.
    if (button != nullptr && !button->isDefault()) {
        button->setDefault(true);
    }
}

int DialogBase::caption_fit_width() const {
    // The window manager's title font is not known here; the dialog's own
    // bold font is at least as wide as the usual title fonts.
    return QFontMetrics(font()).horizontalAdvance(windowTitle()) + title_bar_allowance;
}

void DialogBase::fit_caption() {
    const int width = std::max(design_width_, caption_fit_width());
    if (width == this->width()) {
        return;
    }
    if (design_x_.isEmpty()) {
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow()) {
                design_x_.insert(child, child->x());
            }
        }
    }
    const int shift = (width - design_width_) / 2;
    for (auto it = design_x_.cbegin(); it != design_x_.cend(); ++it) {
        it.key()->move(it.value() + shift, it.key()->y());
    }
    setFixedSize(width, height());
    center_on_screen(this);
}

void DialogBase::setVisible(bool visible) {
    if (visible && !isVisible()) {
        fit_caption();
    }
    QDialog::setVisible(visible);
}

void DialogBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window manager restoring a minimised window is not a show by the
    // program; only the program's own shows run the handler.
    if (!event->spontaneous()) {
        on_show();
        mark_default(focusWidget());
    }
}

void DialogBase::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) {
        on_hide();
    }
}

void DialogBase::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange && isVisible()) {
        fit_caption();
    }
}

void DialogBase::closeEvent(QCloseEvent* event) {
    // The close box only hides the window; without one the buttons are the
    // only way out, whatever the window manager offers.
    event->ignore();
    if (icons_ == BorderIcons::none) {
        close_refused();
        return;
    }
    setVisible(false);
}

void DialogBase::keyPressEvent(QKeyEvent* event) {
    if (is_enter(event)) {
        // The focused push button takes Enter; a field or a radio button
        // hands it to the default button.
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button == nullptr || button->window() != this) {
            button = default_button_;
        }
        if (button != nullptr && button->isVisible() && button->isEnabled()) {
            button->click();
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reject();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogBase::reject() {
    // Escape presses the Cancel button; it never just closes the dialog.
    if (!isEnabled()) {
        return;
    }
    if (escape_button_ != nullptr && escape_button_->isVisible() && escape_button_->isEnabled()) {
        escape_button_->click();
    } else {
        cancel_pressed();
    }
}

} // namespace tarvello
