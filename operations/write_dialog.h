#pragma once

#include "shell/ui_style.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class TarvelloApp;

// The write and compare dialog: a start address on the chip, a byte count
// and a start offset in the image. compare_mode decides whether OK programs
// the range into the chip or compares it with the chip.
class TForm4 : public FormWindow {
    Q_OBJECT
public:
    explicit TForm4(TarvelloApp& app);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;     // start address on the chip
    QLineEdit* Edit2 = nullptr;     // number of bytes
    QLineEdit* Edit3 = nullptr;     // start offset in the image
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel

    void FormShow() override;
    void FormHide() override;
    void Edit1Change();
    void Edit2Change();
    void Edit3Change();
    void BitBtn1Click();
    void BitBtn2Click();
    // The write loop and the compare loop.
    void program_eprom();
    void compare_eprom();

protected:
    void cancel_pressed() override { BitBtn2Click(); }

private:
    struct Range {
        std::int32_t chip_start = 0;
        std::int32_t count = 0;
        std::int32_t data_start = 0;
    };
    // A loop's first steps: converts the fields again, sets message_return
    // to 0 and says whether the loop may run: the image block exists and the
    // fields still pass the checks, so that it never leaves the chip or the
    // image data.
    bool prepare_range(Range& range);

    TarvelloApp& app_;
};

} // namespace tarvello
