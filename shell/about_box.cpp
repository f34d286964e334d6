/*
 * Builds a fixed-layout box with the program's name, version and a credit line, and makes it
 * visible as the constructor's last step. Texts that stay the same are set at construction;
 * on_show fills in the version and the decoded credit and disables the main window, and on_hide
 * enables it again. The main window has to exist before the box is made, since it is the parent
 * and both hooks use it. OK only hides the box, so the same object can be shown again.
 */
#include "shell/about_box.h"

#include "widgets/ui_style.h"

#include "shell/main_window.h"
#include "shell/tarvello_app.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace tarvello {

// "developers." with every code lowered by credit_shift.
const std::array<std::uint8_t, 11> AboutBox::credit_table = {
    'd' - 7, 'e' - 7, 'v' - 7, 'e' - 7, 'l' - 7, 'o' - 7,
    'p' - 7, 'e' - 7, 'r' - 7, 's' - 7, '.' - 7,
};

// Adds credit_shift back to each entry: 'd' is 100, stored as 93, and 93 + 7 gives 100 again. The
// shift must equal the 7 written out in the table, or the name comes out garbled.
QString AboutBox::decode_credit() {
    QString name;
    for (std::uint8_t code : credit_table) {
        name.append(QChar(static_cast<char16_t>(code + credit_shift)));
    }
    return name;
}

AboutBox::AboutBox(TarvelloApp& app)
    : DialogBase(app.main_window.get(), QStringLiteral("INFO"), 299, 185, BorderIcons::close_box,
                 arial_font(13)),
      app_(app) {
    panel = new QFrame(this);
    panel->setGeometry(6, 4, 287, 136);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setFont(arial_font(15));
    program_icon = new QLabel(panel);
    program_icon->setGeometry(38, 34, 41, 39);
    program_icon->setPixmap(QPixmap(QStringLiteral(":/icons/program.png")));
    program_icon->setScaledContents(true);
    product_name = make_label(panel, QStringLiteral("Tarvello"), 98, 27, 145, 22);
    product_name->setFont(arial_font(15, true));
    version_label = make_label(panel, QString(), 98, 58);
    version_label->setVisible(false);
    notice_label = make_label(panel, QString(), 98, 53, 133, 21);
    notice_label->setFont(arial_font(15, true));
    comments_label = make_label(panel, QStringLiteral("For UNI- and BIDIRECTIONAL  Printer Port"),
                                24, 83, 255, 18);
    comments_label->setFont(arial_font(13, false, true));
    comments_label->setWordWrap(true);
    credit_label = make_label(panel, QStringLiteral("Written by the Tarvello"), 24, 108, 181, 17);
    credit_label->setFont(arial_font(13));
    // The lead-in ends where the name begins, so the two read as one line.
    credit_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With right alignment the indent counts from the right edge: 24 + 181 - 7 = 198, four pixels
    // before the name label at 202.
    credit_label->setIndent(7);
    credit_name_label = make_label(panel, QString(), 202, 108, 69, 16);
    credit_name_label->setFont(arial_font(13));
    ok_button = make_kind_button(this, ButtonKind::ok, QStringLiteral("&OK"), 113, 146, 72, 33);
    set_default_button(ok_button);
    // Escape gives the only answer there is.
    set_escape_button(ok_button);
    ok_button->setFont(arial_font(15, true));
    ok_button->setVisible(false);
    connect(ok_button, &QPushButton::clicked, this, &AboutBox::ok_command);
    // The box is the splash: it is on the screen from its creation.
    setVisible(true);
}

void AboutBox::on_show() {
    notice_label->setText(QStringLiteral("Version " TARVELLO_VERSION));
    credit_name_label->setText(decode_credit());
    app_.main_window->setEnabled(false);
}

void AboutBox::on_hide() {
    app_.main_window->setEnabled(true);
}

void AboutBox::ok_command() {
    setVisible(false);
}

} // namespace tarvello
