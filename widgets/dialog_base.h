#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QPushButton>

class QCloseEvent;
class QFont;
class QHideEvent;
class QKeyEvent;
class QShowEvent;

namespace tarvello {

// Base of every dialog window: a top-level, modeless, fixed-size window
// centred on the screen. on_show/on_hide run on each show and hide done
// by the program (not when the window manager minimises the window).
//
// The window manager keeps the dialog above `owner` (the main window): it
// is the dialog's transient parent, while the dialog stays a top-level
// widget of its own, so disabling the main window leaves it usable.
//
// Keys, as every desktop dialog takes them: Enter and Return press the
// focused push button, or the default button when the focus is on a field
// or a radio button; Space presses the focused button; Escape presses
// the Escape button (Cancel).
class DialogBase : public QDialog {
    Q_OBJECT
public:
    enum class BorderIcons { none, close_box };

    DialogBase(QWidget* owner, const QString& caption, int client_width, int client_height,
               BorderIcons icons, const QFont& font);
    ~DialogBase() override;

    // The button Enter presses while the focus is on no push button.
    QPushButton* default_button() const { return default_button_; }

    // Room the window manager's title bar takes besides the caption text:
    // the window icon, its buttons and their margins.
    static constexpr int title_bar_allowance = 110;
    // The width the window needs for its caption to show in full.
    int caption_fit_width() const;

    void setVisible(bool visible) override;

protected:
    virtual void on_show() {}
    virtual void on_hide() {}
    // Escape in a window without an Escape button.
    virtual void cancel_pressed() {}
    // A close request from the window manager that the window refuses.
    virtual void close_refused() {}
    // The caption changed: by default the window widens (never below its
    // design width) until the caption fits, keeping its controls centred.
    virtual void fit_caption();

    void set_default_button(QPushButton* button);
    // The button Escape presses: Cancel, or OK where that is the only one.
    void set_escape_button(QPushButton* button) { escape_button_ = button; }

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    // The default frame follows the focus: on the focused push button, or
    // on the default button while a field has the focus.
    void mark_default(QWidget* focused);

    BorderIcons icons_;
    int design_width_;
    QPointer<QPushButton> default_button_;
    QPointer<QPushButton> escape_button_;
    // Where each control was put by its dialog, before any widening.
    QHash<QWidget*, int> design_x_;
    // The focus follower; cut in the destructor, because QDialog's own
    // destructor moves the focus away and Qt would otherwise call it on a
    // half-destroyed dialog.
    QMetaObject::Connection focus_follower_;
};

} // namespace tarvello
