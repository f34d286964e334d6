#include "operations/type_dialog.h"

#include "shell/main_window.h"
#include "shell/tarvello_app.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace tarvello {

namespace {

struct ChipChoice {
    const char* name;
    std::int32_t eprom_type; // chip size in units of 8192 bytes
};

// In the order of RadioButton1 .. RadioButton4.
constexpr std::array<ChipChoice, 4> chip_choices{{
    {"2764", 1},
    {"27128", 2},
    {"27256", 4},
    {"27512", 8},
}};

} // namespace

TForm2::TForm2(TarvelloApp& app)
    : FormWindow(QStringLiteral("Type Selection"), 174, 138, BorderIcons::none,
                 arial_font(13, true)),
      app_(app) {
    GroupBox1 = new QGroupBox(QStringLiteral("Type"), this);
    GroupBox1->setGeometry(8, 10, 157, 73);
    auto radio = [this](const char* caption, int x, int y, int w) {
        auto* button = new QRadioButton(QString::fromLatin1(caption), GroupBox1);
        button->setGeometry(x, y, w, 17);
        return button;
    };
    // Buttons sharing a parent exclude each other.
    RadioButton1 = radio("2764", 8, 24, 57);
    RadioButton2 = radio("27128", 8, 48, 63);
    RadioButton3 = radio("27256", 88, 24, 61);
    RadioButton4 = radio("27512", 88, 48, 61);
    RadioButton1->setChecked(true);

    BitBtn1 = make_kind_button(this, ButtonKind::ok, QStringLiteral("&Ok"), 8, 96, 73, 33);
    BitBtn2 = make_kind_button(this, ButtonKind::cancel, QStringLiteral("&Cancel"), 90, 96, 73, 33);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });

    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, RadioButton3);
    setTabOrder(RadioButton3, RadioButton4);
    setTabOrder(RadioButton4, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}

std::array<QRadioButton*, 4> TForm2::buttons() const {
    return {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
}

void TForm2::FormShow() {
    // The group box comes first in the tab order: the focus starts on the
    // button of the current type.
    for (QRadioButton* button : buttons()) {
        if (button->isChecked()) {
            button->setFocus();
        }
    }
    app_.Form1->setEnabled(false);
}

void TForm2::FormHide() {
    app_.Form1->setEnabled(true);
}

void TForm2::BitBtn1Click() {
    setVisible(false);
    const auto radios = buttons();
    for (std::size_t i = 0; i < radios.size(); ++i) {
        if (radios[i]->isChecked()) {
            app_.Form1->Label1->setText(QString::fromLatin1(chip_choices[i].name));
            app_.programmer.eprom_type = chip_choices[i].eprom_type;
        }
    }
}

void TForm2::BitBtn2Click() {
    const auto radios = buttons();
    for (std::size_t i = 0; i < radios.size(); ++i) {
        if (chip_choices[i].eprom_type == app_.programmer.eprom_type) {
            radios[i]->setChecked(true);
        }
    }
    setVisible(false);
}

} // namespace tarvello
