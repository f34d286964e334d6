#pragma once

#include "widgets/dialog_base.h"

#include "protocol/chip_table.h"

#include <vector>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tarvello {

class OperationHost;

// Chip type selection: which chip of the chip table sits in the socket, one
// radio button per row.
// OK adopts the checked button as chip_type and the main window's type
// label; Cancel checks the button of the current type again, so the dialog
// always opens showing the type in force.
class TypeDialog : public DialogBase {
    Q_OBJECT
public:
    explicit TypeDialog(OperationHost& host);

    QGroupBox* type_group = nullptr;
    // One per row of the chip table, in table order, captioned with the
    // chip's name.
    std::vector<QRadioButton*> type_buttons;
    QPushButton* ok_button = nullptr;     // OK
    QPushButton* cancel_button = nullptr; // Cancel

    // The button of that type (the first for a value that is no row).
    QRadioButton* button_of(ChipType type) const;

    void ok_command();
    void cancel_command();

    void on_show() override;
    void on_hide() override;

private:
    // Checks the button of the type in force (checking one unchecks the
    // others).
    void check_current_type();

    OperationHost& host_;
};

} // namespace tarvello
