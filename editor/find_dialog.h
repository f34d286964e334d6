#pragma once

#include "widgets/dialog_base.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class FindHost;

// Jumps to the page that holds a typed address.
class FindDialog : public DialogBase {
    Q_OBJECT
public:
    explicit FindDialog(FindHost& host);

    QLabel* address_label = nullptr;
    QLineEdit* address_field = nullptr;
    QPushButton* ok_button = nullptr;     // OK
    QPushButton* cancel_button = nullptr; // Cancel

    void address_field_changed();
    void ok_command();
    void cancel_command();

protected:
    void on_show() override;
    void on_hide() override;

private:
    FindHost& host_;
};

} // namespace tarvello
