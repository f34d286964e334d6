#include "widgets/ui_style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>

#include <algorithm>

namespace tarvello {

// Needs the QApplication to exist, since the font database is queried. A family that is installed
// gets no substitute; otherwise Qt tries the listed ones in order.
void install_font_substitutes() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const QStringList families = QFontDatabase::families();
    if (!families.contains(QStringLiteral("Modern"))) {
        QFont::insertSubstitutions(QStringLiteral("Modern"), {QStringLiteral("DejaVu Sans Mono"),
                                                              QStringLiteral("Monospace")});
    }
    if (!families.contains(QStringLiteral("Arial"))) {
        QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"),
                                                             QStringLiteral("DejaVu Sans")});
    }
    if (!families.contains(QStringLiteral("Small Fonts"))) {
        QFont::insertSubstitutions(
            QStringLiteral("Small Fonts"),
            {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    }
}

namespace {

// The stretch that makes the family standing in for "Arial" as narrow as
// Arial. The windows' fixed-size labels were laid out for Arial's widths;
// Liberation Sans has exactly those, but where it is missing the fallback
// (DejaVu Sans) is up to a fifth wider and would clip them. A sample of the
// program's texts, digits included, measured in Liberation Sans at 100 px
// gives the width to keep to.
int arial_stretch(const QFont& font) {
    // QFontInfo reports the family really used after substitution, whereas font.family() would
    // still answer "Arial".
    const QString family = QFontInfo(font).family();
    if (family == QStringLiteral("Liberation Sans") || family == QStringLiteral("Arial") ||
        family == QStringLiteral("Arimo")) {
        return 100;
    }
    const QString sample = QStringLiteral("Current Type: 27512 Start Address EPROM: 65536");
    const double arial_width = font.bold() ? 2367.2 : 2265.8;
    // Measuring at 100 px keeps rounding small and matches the size of the reference widths, so
    // the requested pixel size plays no part in the result.
    QFont probe(font);
    probe.setPixelSize(100);
    // For a regular font, a measured width of 2700 gives 100 * 2265.8 / 2700 = 83.9, cut to 83,
    // less 3 = a stretch of 80. The clamp keeps a narrower family from being widened.
    const double width = QFontMetricsF(probe).horizontalAdvance(sample);
    // A few points to spare: at small sizes each glyph's width is rounded.
    return std::clamp(static_cast<int>(100.0 * arial_width / width) - 3, 50, 100);
}

} // namespace

QFont arial_font(int pixels, bool bold, bool underline) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    // Measured after setBold, because the reference width differs between bold and regular.
    const int stretch = arial_stretch(font);
    if (stretch != 100) {
        font.setStretch(stretch);
    }
    return font;
}

QFont modern_font(int pixels, bool bold) {
    QFont font(QStringLiteral("Modern"));
    // The style hint and fixed pitch steer Qt to another monospaced family if neither "Modern" nor
    // a substitute is found.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void set_label_colours(QLabel* label, const QColor& background, const QColor& text) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    // A disabled parent must not grey the status texts out.
    palette.setColor(QPalette::Disabled, QPalette::Window, background);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, text);
    label->setPalette(palette);
    // Without this a plain QLabel leaves its background unpainted and the Window colour would not
    // show.
    label->setAutoFillBackground(true);
}

// Passes the current text colour back in, so it is also set for the disabled state.
void set_label_background(QLabel* label, const QColor& background) {
    set_label_colours(label, background, label->palette().color(QPalette::WindowText));
}

void set_screen_cursor(bool busy) {
    if (busy) {
        // Qt keeps override cursors on a stack. Pushing only onto an empty one means repeated busy
        // calls add a single entry.
        if (QApplication::overrideCursor() == nullptr) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        return;
    }
    // Empties the whole stack, so one call ends the busy state however many entries were pushed.
    while (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
}

bool screen_cursor_busy() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

void show_anew(QWidget* window) {
    window->setVisible(false);
    window->setVisible(true);
    window->raise();
    window->activateWindow();
}

void center_on_screen(QWidget* window) {
    QScreen* screen =
        window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // Includes the window frame once the window system has added one. A 400 x 300 window on a 1920
    // x 1040 area at the origin goes to (959 - 200, 519 - 150) = (759, 369).
    const QSize size = window->frameGeometry().size();
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

QPushButton* make_icon_button(QWidget* parent, int x, int y, int w, int h, const QString& caption,
                              const QString& icon, const QString& hint) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(x, y, w, h);
    if (!icon.isEmpty()) {
        button->setIcon(QIcon(icon));
        // Leaves 4 pixels on each side of the shorter edge: a 40 x 32 button gets a 24-pixel icon.
        const int side = std::min(w, h) - 8;
        button->setIconSize(QSize(side, side));
    }
    if (!hint.isEmpty()) {
        button->setToolTip(hint);
        if (caption.isEmpty()) {
            button->setAccessibleName(hint);
        }
    }
    button->setAutoDefault(false);
    return button;
}

QPushButton* make_kind_button(QWidget* parent, ButtonKind kind, const QString& caption, int x,
                              int y, int w, int h) {
    QString icon;
    switch (kind) {
    case ButtonKind::ok:
        icon = QStringLiteral(":/icons/ok.png");
        break;
    case ButtonKind::cancel:
        icon = QStringLiteral(":/icons/cancel.png");
        break;
    case ButtonKind::yes:
        icon = QStringLiteral(":/icons/yes.png");
        break;
    case ButtonKind::no:
        icon = QStringLiteral(":/icons/no.png");
        break;
    }
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(x, y, w, h);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(18, 18));
    // No auto-default: the dialog base decides which button Enter presses
    // (the focused one), not the toolkit's default-button rules.
    button->setAutoDefault(false);
    return button;
}

void keep_filtered(QLineEdit* field, const std::function<QString(const QString&)>& keep) {
    const QString text = field->text();
    const QString kept = keep(text);
    // Leaves caret and selection alone when nothing is dropped. It also ends the recursion if a
    // textChanged handler calls this, as setText emits that signal again.
    if (kept == text) {
        return;
    }
    // Filtering only the text left of the caret counts the kept characters before it: "12x3" with
    // the caret at 3 gives "12", so 2. Taken before setText, which moves the caret to the end.
    const int caret = static_cast<int>(keep(text.left(field->cursorPosition())).size());
    field->setText(kept);
    field->setCursorPosition(caret);
}

QLabel* make_label(QWidget* parent, const QString& text, int x, int y, int w, int h) {
    auto* label = new QLabel(text, parent);
    // One negative dimension is enough to size the label to its text, ignoring the other.
    if (w < 0 || h < 0) {
        label->adjustSize();
        label->move(x, y);
    } else {
        label->setGeometry(x, y, w, h);
    }
    return label;
}

} // namespace tarvello
