#pragma once

#include "widgets/dialog_base.h"

#include <array>
#include <cstdint>

class QFrame;
class QLabel;
class QPushButton;

namespace tarvello {

class TarvelloApp;

// The About box, which also covers the main window as a splash for the
// first 1.5 seconds (without its OK button).
class AboutBox : public DialogBase {
    Q_OBJECT
public:
    explicit AboutBox(TarvelloApp& app);

    QFrame* panel = nullptr;
    QLabel* program_icon = nullptr;
    QLabel* product_name = nullptr;
    QLabel* version_label = nullptr;
    QLabel* notice_label = nullptr;
    QLabel* comments_label = nullptr;
    QLabel* credit_label = nullptr;
    QLabel* credit_name_label = nullptr;
    QPushButton* ok_button = nullptr;

    void ok_command();

    // The credit name, each character's code lowered by credit_shift so the
    // name is not a plain string in the program file.
    static constexpr std::uint8_t credit_shift = 7;
    static const std::array<std::uint8_t, 11> credit_table;
    static QString decode_credit();

protected:
    void on_show() override;
    void on_hide() override;

private:
    TarvelloApp& app_;
};

} // namespace tarvello
