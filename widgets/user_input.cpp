/*
 * Sorts Qt event types into user input and everything else with one switch that keeps no state.
 */
#include "widgets/user_input.h"

namespace tarvello {

bool is_user_input(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        return true;
    // Timer, paint and other unlisted events land here, so they don't count as input.
    default:
        return false;
    }
}

} // namespace tarvello
