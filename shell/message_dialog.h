#pragma once

#include "widgets/dialog_base.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class TarvelloApp;

// The one window for the program's error and result messages. A message
// about a wrong entry disables the dialog that raised it while it is up;
// OK hands the focus back to the field at fault, by focus_return.
class MessageDialog : public DialogBase {
    Q_OBJECT
public:
    explicit MessageDialog(TarvelloApp& app);

    QFrame* bevel = nullptr;
    QLabel* warning_image = nullptr;
    QLabel* text_label = nullptr;
    QPushButton* ok_button = nullptr;

    void set_text(const QString& text);
    void ok_command();

protected:
    void on_show() override;
    void fit_caption() override;
    void on_hide() override;

private:
    // The field that focus_return names, or null; its window is the
    // dialog that raised the message.
    QLineEdit* field_of_code() const;

    TarvelloApp& app_;
};

} // namespace tarvello
