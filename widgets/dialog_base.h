#pragma once

#include <QDialog>

class QCloseEvent;
class QFont;
class QHideEvent;
class QShowEvent;

namespace tarvello {

// Base of every dialog window: a top-level, modeless, fixed-size window
// centred on the screen. on_show/on_hide run on each show and hide done
// by the program (not when the window manager minimises the window).
class DialogBase : public QDialog {
    Q_OBJECT
public:
    enum class BorderIcons { none, close_box };

    DialogBase(const QString& caption, int client_width, int client_height, BorderIcons icons,
               const QFont& font);

protected:
    virtual void on_show() {}
    virtual void on_hide() {}
    // Escape: the Cancel button, if the dialog has one.
    virtual void cancel_pressed() {}

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    BorderIcons icons_;
};

} // namespace tarvello
