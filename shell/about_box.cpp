#include "shell/about_box.h"

#include "shell/main_window.h"
#include "shell/tarvello_app.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace tarvello {

// "developers." with every code lowered by credit_shift.
const std::array<std::uint8_t, 11> TAboutBox::credit_table = {
    'd' - 7, 'e' - 7, 'v' - 7, 'e' - 7, 'l' - 7, 'o' - 7,
    'p' - 7, 'e' - 7, 'r' - 7, 's' - 7, '.' - 7,
};

QString TAboutBox::decode_credit() {
    QString name;
    for (std::uint8_t code : credit_table) {
        name.append(QChar(static_cast<char16_t>(code + credit_shift)));
    }
    return name;
}

TAboutBox::TAboutBox(TarvelloApp& app)
    : FormWindow(QStringLiteral("INFO"), 299, 185, BorderIcons::close_box, arial_font(13)),
      app_(app) {
    Panel1 = new QFrame(this);
    Panel1->setGeometry(6, 4, 287, 136);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Panel1->setFont(arial_font(15));
    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(38, 34, 41, 39);
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/icons/program.png")));
    ProgramIcon->setScaledContents(true);
    ProductName = make_label(Panel1, QStringLiteral("Tarvello"), 98, 27, 145, 22);
    ProductName->setFont(arial_font(15, true));
    Version = make_label(Panel1, QString(), 98, 58);
    Version->setVisible(false);
    Notice = make_label(Panel1, QString(), 98, 53, 133, 21);
    Notice->setFont(arial_font(15, true));
    Comments = make_label(Panel1, QStringLiteral("For UNI- and BIDIRECTIONAL  Printer Port"), 24,
                          83, 255, 18);
    Comments->setFont(arial_font(13, false, true));
    Comments->setWordWrap(true);
    Label1 = make_label(Panel1, QStringLiteral("Written by the Tarvello"), 24, 108, 181, 17);
    Label1->setFont(arial_font(13));
    // The lead-in ends where the name begins, so the two read as one line.
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setIndent(7);
    Label2 = make_label(Panel1, QString(), 202, 108, 69, 16);
    Label2->setFont(arial_font(13));
    OKButton = make_kind_button(this, ButtonKind::ok, QStringLiteral("&OK"), 113, 146, 72, 33);
    OKButton->setFont(arial_font(15, true));
    OKButton->setVisible(false);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    // The box is the splash: it is on the screen from its creation.
    setVisible(true);
}

void TAboutBox::FormShow() {
    Notice->setText(QStringLiteral("Version " TARVELLO_VERSION));
    Label2->setText(decode_credit());
    app_.Form1->setEnabled(false);
}

void TAboutBox::FormHide() {
    app_.Form1->setEnabled(true);
}

void TAboutBox::OKButtonClick() {
    setVisible(false);
}

} // namespace tarvello
