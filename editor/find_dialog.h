#pragma once

#include "shell/ui_style.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class TarvelloApp;

// Jumps to the page that holds a typed address.
class TForm5 : public FormWindow {
    Q_OBJECT
public:
    explicit TForm5(TarvelloApp& app);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel

    void Edit1Change();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void FormShow() override;
    void FormHide() override;
    void cancel_pressed() override { BitBtn2Click(); }

private:
    TarvelloApp& app_;
};

} // namespace tarvello
