/*
 * Builds the find dialog and runs its one loop: read the field, parse it, call the search, then
 * close or show why not. A successful find and a cancel both end by hiding the dialog, while
 * on_show() and on_hide() disable and enable the owner around it. The widgets are made once in the
 * constructor and reused, so the field and the choice last between showings.
 */
#include "editor/search_dialog.h"

#include "widgets/latin1_text.h"
#include "widgets/ui_style.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tarvello {

SearchDialog::SearchDialog(QWidget* owner, Search search)
    : DialogBase(owner, QStringLiteral("Find bytes"), 300, 148, BorderIcons::none,
                 arial_font(13, true)),
      owner_(owner), search_(std::move(search)) {
    pattern_label = make_label(this, QStringLiteral("Bytes:"), 12, 16);
    pattern_field = new QLineEdit(this);
    pattern_field->setGeometry(70, 12, 218, 24);
    pattern_field->setPlaceholderText(QStringLiteral("C3 00 E0"));
    pattern_field->setAccessibleName(QStringLiteral("Bytes to find"));
    pattern_label->setBuddy(pattern_field);

    hex_choice = new QRadioButton(QStringLiteral("&Hex"), this);
    hex_choice->setGeometry(70, 42, 70, 20);
    text_choice = new QRadioButton(QStringLiteral("&Text"), this);
    text_choice->setGeometry(150, 42, 70, 20);
    // The group keeps the two choices exclusive, so kind() needs to look at only one of them.
    auto* choices = new QButtonGroup(this);
    choices->addButton(hex_choice);
    choices->addButton(text_choice);
    hex_choice->setChecked(true);

    note_label = make_label(this, QString(), 12, 64, 276, 36);
    note_label->setWordWrap(true);
    note_label->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));

    find_button = make_kind_button(this, ButtonKind::ok, QStringLiteral("&Find"), 60, 106, 80, 33);
    set_default_button(find_button);
    cancel_button =
        make_kind_button(this, ButtonKind::cancel, QStringLiteral("Cancel"), 160, 106, 80, 33);
    set_escape_button(cancel_button);

    // A note belongs to the input it was given for.
    connect(pattern_field, &QLineEdit::textEdited, note_label, &QLabel::clear);
    // One connection is enough: in an exclusive pair hex_choice toggles whichever button is
    // picked.
    connect(hex_choice, &QRadioButton::toggled, note_label, &QLabel::clear);
    connect(find_button, &QPushButton::clicked, this, &SearchDialog::find_command);
    connect(cancel_button, &QPushButton::clicked, this, &SearchDialog::cancel_command);

    setTabOrder(pattern_field, hex_choice);
    setTabOrder(hex_choice, text_choice);
    setTabOrder(text_choice, find_button);
    setTabOrder(find_button, cancel_button);
}

PatternKind SearchDialog::kind() const {
    return text_choice->isChecked() ? PatternKind::text : PatternKind::hex;
}

void SearchDialog::on_show() {
    if (owner_ != nullptr) {
        owner_->setEnabled(false);
    }
    // A note left by a failed search before Cancel would otherwise greet the next showing.
    note_label->clear();
    // The last pattern is offered again, selected, so typing replaces it
    // and Enter repeats it.
    pattern_field->selectAll();
    pattern_field->setFocus();
}

void SearchDialog::on_hide() {
    if (owner_ != nullptr) {
        owner_->setEnabled(true);
    }
}

void SearchDialog::find_command() {
    const QString input = pattern_field->text();
    const BytePattern pattern = parse_byte_pattern(utf16_view(input), kind());
    if (!pattern.ok()) {
        note_label->setText(QString::fromStdString(pattern.error));
        pattern_field->setFocus();
        return;
    }
    // Stored before the search runs, so a pattern that is valid but not found can still be
    // repeated; one that fails to parse leaves the earlier bytes in place.
    last_pattern_ = pattern.bytes;
    // With no search set the test is skipped and the dialog closes as after a match.
    if (search_ && !search_(last_pattern_)) {
        note_label->setText(QStringLiteral("Not found"));
        pattern_field->setFocus();
        return;
    }
    setVisible(false);
}

void SearchDialog::cancel_command() {
    setVisible(false);
}

} // namespace tarvello
