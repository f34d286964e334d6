#pragma once

#include "shell/ui_style.h"

#include <array>
#include <cstdint>

class QFrame;
class QLabel;
class QPushButton;

namespace tarvello {

class TarvelloApp;

// The About box, which also covers the main window as a splash for the
// first 1.5 seconds (without its OK button).
class TAboutBox : public FormWindow {
    Q_OBJECT
public:
    explicit TAboutBox(TarvelloApp& app);

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Notice = nullptr;
    QLabel* Comments = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* OKButton = nullptr;

    void OKButtonClick();

    // The credit name, each character's code lowered by credit_shift so the
    // name is not a plain string in the program file.
    static constexpr std::uint8_t credit_shift = 7;
    static const std::array<std::uint8_t, 11> credit_table;
    static QString decode_credit();

protected:
    void FormShow() override;
    void FormHide() override;

private:
    TarvelloApp& app_;
};

} // namespace tarvello
