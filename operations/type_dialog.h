#pragma once

#include "shell/ui_style.h"

#include <array>
#include <cstdint>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tarvello {

class TarvelloApp;

// Chip type selection: which of the four chip sizes sits in the socket.
// OK adopts the checked button as eprom_type and the main window's type
// label; Cancel checks the button of the current type again, so the dialog
// always opens showing the type in force.
class TForm2 : public FormWindow {
    Q_OBJECT
public:
    explicit TForm2(TarvelloApp& app);

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr; // 2764
    QRadioButton* RadioButton2 = nullptr; // 27128
    QRadioButton* RadioButton3 = nullptr; // 27256
    QRadioButton* RadioButton4 = nullptr; // 27512
    QPushButton* BitBtn1 = nullptr;       // OK
    QPushButton* BitBtn2 = nullptr;       // Cancel

    void BitBtn1Click();
    void BitBtn2Click();

    void FormShow() override;
    void FormHide() override;

protected:
    void cancel_pressed() override { BitBtn2Click(); }

private:
    // RadioButton1 .. RadioButton4, in the order of the chip choices.
    std::array<QRadioButton*, 4> buttons() const;

    TarvelloApp& app_;
};

} // namespace tarvello
