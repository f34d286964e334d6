#pragma once

#include "operations/interleave.h"
#include "widgets/dialog_base.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class OperationHost;
struct ImageRequest;

// The write and compare dialog: a start address on the chip, a byte count
// and a start offset in the image. compare_mode decides whether OK programs
// the range into the chip or compares it with the chip.
class WriteDialog : public DialogBase {
    Q_OBJECT
public:
    explicit WriteDialog(OperationHost& host);

    QLabel* start_label = nullptr;
    QLabel* count_label = nullptr;
    QLabel* offset_label = nullptr;
    QLineEdit* start_field = nullptr;  // start address on the chip
    QLineEdit* count_field = nullptr;  // number of bytes
    QLineEdit* offset_field = nullptr; // start offset in the image
    QLabel* bytes_label = nullptr;
    // Which of the image's bytes the chip holds: "all bytes", or one chip
    // of a 16-bit pair, "even bytes" or "odd bytes". The DATA start and
    // the number of bytes then count those bytes.
    QComboBox* bytes_box = nullptr;
    QLabel* data_label = nullptr;         // where the image's data lies ("Data: $E000–$FFFF")
    QLabel* fit_label = nullptr;          // how the image fits the chip (Write only)
    QPushButton* ok_button = nullptr;     // OK
    QPushButton* cancel_button = nullptr; // Cancel

    void on_show() override;
    void on_hide() override;
    void start_field_changed();
    void count_field_changed();
    void offset_field_changed();
    void ok_command();
    // The fit line again, after the number of bytes changed.
    void show_fit_note();
    // The fields, the data line and the fit line proposed afresh for the
    // bytes chosen, as when the dialog is shown.
    void propose_range();
    // The choice of bytes_box.
    Interleave interleave() const;
    void cancel_command();
    // The write loop and the compare loop.
    void write_chip();
    void compare_chip();

private:
    struct Range {
        std::int32_t chip_start = 0;
        std::int32_t count = 0;
        std::int32_t data_start = 0;
    };
    // A loop's first steps: converts the fields again, sets focus_return
    // to 0 and says whether the loop may run: the image block exists and the
    // fields still pass the checks, so that it never leaves the chip or the
    // image data.
    bool prepare_range(Range& range);
    // The outcome's words, and the data the range left out on a line of its own.
    QString with_left_out(const QString& text, const Range& range) const;
    // The size and the data of the image's bytes the chip holds.
    std::int32_t lane_data_size() const;
    DataExtent lane_data_extent() const;
    // What the session takes to the chip.
    ImageRequest request(const Range& range) const;

    OperationHost& host_;
};

} // namespace tarvello
