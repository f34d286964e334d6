/*
 * Lets the wrapped style draw every control, then paints a frame in the highlight colour over a
 * push button that has the focus.
 */
#include "widgets/focus_frame_style.h"

#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QStyleOption>

namespace tarvello {

void FocusFrameStyle::drawControl(ControlElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !(option->state & State_HasFocus)) {
        return;
    }
    painter->save();
    painter->setPen(QPen(option->palette.color(QPalette::Active, QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on the rectangle's line, so an inset of 3 paints from 2 to 4 pixels
    // inside the edge.
    painter->drawRect(QRectF(option->rect).adjusted(3, 3, -3, -3));
    painter->restore();
}

void install_focus_frame_style() {
    if (qobject_cast<FocusFrameStyle*>(QApplication::style()) == nullptr) {
        QApplication::setStyle(new FocusFrameStyle);
    }
}

} // namespace tarvello
