#pragma once

#include "shell/ui_style.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class TarvelloApp;

// The one window for the program's error and result messages. A message
// about a wrong entry disables the dialog that raised it while it is up;
// OK hands the focus back to the field at fault, by message_return.
class TBtnBottomDlg : public FormWindow {
    Q_OBJECT
public:
    explicit TBtnBottomDlg(TarvelloApp& app);

    QFrame* Bevel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* OKBtn = nullptr;

    void set_text(const QString& text);
    void OKBtnClick();

protected:
    void FormShow() override;
    void FormHide() override;

private:
    // The field that message_return names, or null; its window is the
    // dialog that raised the message.
    QLineEdit* field_of_code() const;

    TarvelloApp& app_;
};

} // namespace tarvello
