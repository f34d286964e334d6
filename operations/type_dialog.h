#pragma once

#include "widgets/dialog_base.h"

#include <array>
#include <cstdint>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tarvello {

class OperationHost;

// Chip type selection: which of the four chip sizes sits in the socket.
// OK adopts the checked button as chip_type and the main window's type
// label; Cancel checks the button of the current type again, so the dialog
// always opens showing the type in force.
class TypeDialog : public DialogBase {
    Q_OBJECT
public:
    explicit TypeDialog(OperationHost& host);

    QGroupBox* type_group = nullptr;
    QRadioButton* type_2764_button = nullptr;  // 2764
    QRadioButton* type_27128_button = nullptr; // 27128
    QRadioButton* type_27256_button = nullptr; // 27256
    QRadioButton* type_27512_button = nullptr; // 27512
    QPushButton* ok_button = nullptr;          // OK
    QPushButton* cancel_button = nullptr;      // Cancel

    void ok_command();
    void cancel_command();

    void on_show() override;
    void on_hide() override;

private:
    // type_2764_button .. type_27512_button, in the order of the chip choices.
    std::array<QRadioButton*, 4> buttons() const;
    // Checks the button of the type in force (checking one unchecks the
    // others).
    void check_current_type();

    OperationHost& host_;
};

} // namespace tarvello
