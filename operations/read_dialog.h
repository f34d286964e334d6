#pragma once

#include "shell/ui_style.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class TarvelloApp;

// The read dialog: a start address on the chip and a byte count. On OK the
// two numbers are checked against the chip size and the range is read into
// the image from offset 0 on.
class TForm3 : public FormWindow {
    Q_OBJECT
public:
    explicit TForm3(TarvelloApp& app);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr;     // start address on the chip
    QLineEdit* Edit2 = nullptr;     // number of bytes
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel

    void FormShow() override;
    void FormHide() override;
    void Edit1Change();
    void Edit2Change();
    void BitBtn1Click();
    void BitBtn2Click();
    // The read loop and the main window's new state.
    void lees_eprom();

protected:
    void cancel_pressed() override { BitBtn2Click(); }

private:
    TarvelloApp& app_;
};

} // namespace tarvello
