#pragma once

#include "widgets/dialog_base.h"

class QFrame;
class QLabel;
class QPushButton;

namespace tarvello {

class TarvelloApp;

// Asks whether to save unsaved edits before a held Exit, Load or Read
// goes on. The caller sets the caption and held_command first.
class QuitDialog : public DialogBase {
    Q_OBJECT
public:
    explicit QuitDialog(TarvelloApp& app);

    QFrame* bevel = nullptr;
    QLabel* warning_image = nullptr;
    QLabel* not_saved_label = nullptr;
    QLabel* question_label = nullptr;
    QPushButton* yes_button = nullptr;    // Yes
    QPushButton* no_button = nullptr;     // No
    QPushButton* cancel_button = nullptr; // Cancel

    void yes_command();
    void no_command();
    void cancel_command();

protected:
    void on_show() override;
    void on_hide() override;

private:
    void resume();

    TarvelloApp& app_;
};

} // namespace tarvello
