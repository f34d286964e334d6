#pragma once

#include "widgets/dialog_base.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class OperationHost;

// The read dialog: a start address on the chip, a byte count and whether
// the read is verified. On OK the two numbers are checked against the chip
// size and the range is read into the image from offset 0 on.
class ReadDialog : public DialogBase {
    Q_OBJECT
public:
    explicit ReadDialog(OperationHost& host);

    QLabel* start_label = nullptr;
    QLabel* count_label = nullptr;
    QLineEdit* start_field = nullptr; // start address on the chip
    QLineEdit* count_field = nullptr; // number of bytes
    // "Verify (read twice)": the range is read twice and compared, cell by
    // cell; remembered from run to run.
    QCheckBox* verify_box = nullptr;
    QPushButton* ok_button = nullptr;     // OK
    QPushButton* cancel_button = nullptr; // Cancel

    void on_show() override;
    void on_hide() override;
    void start_field_changed();
    void count_field_changed();
    void ok_command();
    void cancel_command();
    // The read loop and the main window's new state.
    void read_chip();

private:
    OperationHost& host_;
};

} // namespace tarvello
