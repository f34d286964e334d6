#pragma once

#include <QProxyStyle>

namespace tarvello {

// The desktop's style with a focus mark on push buttons that a keyboard
// user can see at a glance: a frame two pixels wide in the selection
// colour inside the button's edge. Most styles draw it as a faint dotted
// line or a tint, and on the picture buttons of the toolbar and under the
// grids nothing told whether Exit had the keyboard.
class FocusFrameStyle : public QProxyStyle {
    Q_OBJECT
public:
    FocusFrameStyle() = default;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

// Puts the style on the application once; every window uses it.
void install_focus_frame_style();

} // namespace tarvello
