#pragma once

#include <QEvent>

namespace tarvello {

// Whether an event is the user's input: a mouse button, a mouse move, a
// key, a shortcut, the wheel, a touch or a context-menu request. While a
// chip loop runs every such event is held back, so that no command can
// start; once it ends those still queued are thrown away.
bool is_user_input(QEvent::Type type);

} // namespace tarvello
