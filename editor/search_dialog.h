#pragma once

#include "editor/byte_pattern.h"
#include "widgets/dialog_base.h"

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarvello {

// Asks for the bytes to find, as hex or as text, and hands them to the
// search the window runs. A pattern that does not parse, or one that is
// not in the image, keeps the dialog open with the reason under the field;
// a match closes it. The field, the choice and the last pattern stay from
// one showing to the next for the rest of the session, so Find next and
// Find previous can repeat the search without the dialog.
class SearchDialog : public DialogBase {
    Q_OBJECT
public:
    // The window's search: true when it found a match (and moved to it).
    using Search = std::function<bool(const std::string& pattern)>;

    // `owner` is disabled while the dialog is shown, as with the program's
    // other dialogs.
    explicit SearchDialog(QWidget* owner, Search search = {});

    void set_search(Search search) { search_ = std::move(search); }

    // The bytes of the last pattern searched for; empty before the first.
    const std::string& last_pattern() const { return last_pattern_; }
    PatternKind kind() const;

    QLabel* pattern_label = nullptr;
    QLineEdit* pattern_field = nullptr;
    QRadioButton* hex_choice = nullptr;
    QRadioButton* text_choice = nullptr;
    // The parse error, or "Not found"; empty otherwise.
    QLabel* note_label = nullptr;
    QPushButton* find_button = nullptr;
    QPushButton* cancel_button = nullptr;

    void find_command();
    void cancel_command();

protected:
    void on_show() override;
    void on_hide() override;

private:
    QWidget* owner_;
    Search search_;
    std::string last_pattern_;
};

} // namespace tarvello
