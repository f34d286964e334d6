#pragma once

#include "shell/ui_style.h"

class QFrame;
class QLabel;
class QPushButton;

namespace tarvello {

class TarvelloApp;

// Asks whether to save unsaved edits before a held Exit, Load or Read
// goes on. The caller sets the caption and pending_action first.
class TForm6 : public FormWindow {
    Q_OBJECT
public:
    explicit TForm6(TarvelloApp& app);

    QFrame* Bevel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BitBtn1 = nullptr; // Yes
    QPushButton* BitBtn2 = nullptr; // No
    QPushButton* BitBtn3 = nullptr; // Cancel

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

protected:
    void FormShow() override;
    void FormHide() override;
    void cancel_pressed() override { BitBtn3Click(); }

private:
    void resume();

    TarvelloApp& app_;
};

} // namespace tarvello
