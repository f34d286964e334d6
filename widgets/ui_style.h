#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPushButton>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

namespace tarvello {

// Colours the status labels use.
inline const QColor colour_red{255, 0, 0};
inline const QColor colour_green{0, 128, 0};
inline const QColor colour_lime{0, 255, 0};
inline const QColor colour_yellow{255, 255, 0};
inline const QColor colour_grey{128, 128, 128};

// Installs the font substitutes once: "Modern" (the fixed-pitch grid font)
// becomes DejaVu Sans Mono and "Arial" the metric-compatible Liberation
// Sans where they are missing.
void install_font_substitutes();

// Pixel-sized fonts, so nothing scales with the desktop's font size.
QFont arial_font(int pixels, bool bold = false, bool underline = false);
QFont modern_font(int pixels = 13, bool bold = true);

// Background and text colour of a label that paints its own background.
void set_label_colours(QLabel* label, const QColor& background, const QColor& text);
void set_label_background(QLabel* label, const QColor& background);

// The screen cursor: busy shows the hourglass, otherwise the normal cursor.
// Not a stack: like a single global cursor setting, the last call wins.
void set_screen_cursor(bool busy);
bool screen_cursor_busy();

// Makes a window invisible and then visible, so that its show event runs on
// every call and a window already on the screen comes to the front.
void show_anew(QWidget* window);

// Moves a top-level window to the middle of its screen.
void center_on_screen(QWidget* window);

// The standard kinds of bitmap button.
enum class ButtonKind { ok, cancel, yes, no };

// A picture button: `icon` is a resource name such as ":/icons/load.png".
// The hint becomes the tooltip and, for a button without a caption, its
// accessible name.
QPushButton* make_icon_button(QWidget* parent, int x, int y, int w, int h, const QString& caption,
                              const QString& icon, const QString& hint = {});
QPushButton* make_kind_button(QWidget* parent, ButtonKind kind, const QString& caption, int x,
                              int y, int w, int h);

// Replaces a field's text by `keep` of it, when that differs. The caret
// stays where it was among the characters kept, so a refused character
// leaves it in place. `keep` must keep characters in their order.
void keep_filtered(QLineEdit* field, const std::function<QString(const QString&)>& keep);

QLabel* make_label(QWidget* parent, const QString& text, int x, int y, int w = -1, int h = -1);

} // namespace tarvello
