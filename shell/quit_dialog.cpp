#include "shell/quit_dialog.h"

#include "operations/read_dialog.h"
#include "shell/main_window.h"
#include "shell/tarvello_app.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace tarvello {

TForm6::TForm6(TarvelloApp& app)
    : FormWindow(QStringLiteral("Quit"), 265, 140, BorderIcons::close_box, arial_font(13, true)),
      app_(app) {
    Bevel1 = new QFrame(this);
    Bevel1->setGeometry(10, 8, 245, 69);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Image1 = new QLabel(this);
    Image1->setGeometry(36, 20, 33, 41);
    Image1->setPixmap(QPixmap(QStringLiteral(":/icons/warning.png")));
    Image1->setScaledContents(true);
    Image1->setAccessibleName(QStringLiteral("Warning"));
    Label1 = make_label(this, QStringLiteral("Data not saved. "), 108, 20, 105, 16);
    Label2 = make_label(this, QStringLiteral("Save data?"), 108, 44, 72, 16);
    BitBtn1 = make_kind_button(this, ButtonKind::yes, QStringLiteral("&Yes"), 16, 92, 73, 33);
    BitBtn2 = make_kind_button(this, ButtonKind::no, QStringLiteral("&No"), 96, 92, 73, 33);
    BitBtn3 =
        make_kind_button(this, ButtonKind::cancel, QStringLiteral("&Cancel"), 176, 92, 73, 33);
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) {
        b->setFont(arial_font(13, true));
    }
    connect(BitBtn1, &QPushButton::clicked, this, &TForm6::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm6::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm6::BitBtn3Click);
}

void TForm6::FormShow() {
    app_.Form1->setEnabled(false);
    BitBtn1->setFocus();
}

void TForm6::FormHide() {
    app_.Form1->setEnabled(true);
}

void TForm6::resume() {
    switch (app_.pending_action) {
    case 1:
        app_.Form1->laadfile();
        break;
    case 2:
        show_anew(app_.Form3.get());
        break;
    case 3:
        app_.Form1->request_close();
        break;
    default:
        break;
    }
}

void TForm6::BitBtn1Click() {
    setVisible(false);
    app_.Form1->setEnabled(true);
    TForm1& form1 = *app_.Form1;
    if (form1.run_file_dialog(form1.SaveDialog1)) {
        // The held command goes on only once the image is safe on disk: a
        // Load or Read after a failed save would replace the only copy.
        if (!form1.savedata(form1.SaveDialog1.FileName)) {
            return;
        }
    } else if (app_.pending_action == 3) {
        app_.image.close_allowed = false;
    } else {
        app_.pending_action = 0;
    }
    resume();
}

void TForm6::BitBtn2Click() {
    setVisible(false);
    app_.Form1->setEnabled(true);
    if (app_.pending_action == 3) {
        app_.image.close_allowed = true;
    }
    resume();
}

void TForm6::BitBtn3Click() {
    setVisible(false);
    app_.Form1->setEnabled(true);
    if (app_.pending_action == 3) {
        app_.image.close_allowed = false;
        app_.Form1->request_close();
    }
}

} // namespace tarvello
