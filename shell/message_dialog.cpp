#include "shell/message_dialog.h"

#include "editor/find_dialog.h"
#include "operations/read_dialog.h"
#include "operations/write_dialog.h"
#include "shell/tarvello_app.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace tarvello {

TBtnBottomDlg::TBtnBottomDlg(TarvelloApp& app)
    : FormWindow(QStringLiteral("Dialog"), 253, 124, BorderIcons::none, arial_font(14, true)),
      app_(app) {
    Bevel1 = new QFrame(this);
    Bevel1->setGeometry(6, 10, 239, 65);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Image1 = new QLabel(this);
    Image1->setGeometry(18, 25, 31, 37);
    Image1->setPixmap(QPixmap(QStringLiteral(":/icons/warning.png")));
    Image1->setScaledContents(true);
    Image1->setAccessibleName(QStringLiteral("Warning"));
    Label1 = make_label(this, QStringLiteral("start address eprom invalid"), 54, 34);
    Label1->setFont(arial_font(13, true));
    OKBtn = make_kind_button(this, ButtonKind::ok, QStringLiteral("&OK"), 95, 84, 55, 32);
    OKBtn->setFont(arial_font(15, true));
    connect(OKBtn, &QPushButton::clicked, this, &TBtnBottomDlg::OKBtnClick);
}

void TBtnBottomDlg::set_text(const QString& text) {
    Label1->setText(text);
    Label1->adjustSize();
    // A long reason (a file error names its cause) must not run off the
    // window: widen the window to fit the text.
    const int needed = Label1->x() + Label1->width() + 12;
    const int width = std::max(253, needed);
    if (width != this->width()) {
        setFixedSize(width, 124);
        Bevel1->setGeometry(6, 10, width - 14, 65);
        // Keep OK where it was designed (95, a little left of the middle)
        // and shift it by half of what the window grew.
        OKBtn->move(95 + (width - 253) / 2, 84);
        center_on_screen(this);
    }
}

QLineEdit* TBtnBottomDlg::field_of_code() const {
    switch (app_.message_return) {
    case 1:
        return app_.Form3->Edit1;
    case 2:
        return app_.Form3->Edit2;
    case 3:
        return app_.Form4->Edit1;
    case 4:
        return app_.Form4->Edit2;
    case 5:
        return app_.Form4->Edit3;
    case 6:
        return app_.Form5->Edit1;
    default:
        return nullptr;
    }
}

void TBtnBottomDlg::FormShow() {
    // The dialog that raised the message is the one holding the field.
    if (QLineEdit* field = field_of_code()) {
        field->window()->setEnabled(false);
    }
    OKBtn->setFocus();
}

void TBtnBottomDlg::FormHide() {
    if (QLineEdit* field = field_of_code()) {
        field->window()->setEnabled(true);
    }
}

void TBtnBottomDlg::OKBtnClick() {
    setVisible(false);
    if (QLineEdit* field = field_of_code()) {
        field->window()->activateWindow();
        field->setFocus();
    }
}

} // namespace tarvello
