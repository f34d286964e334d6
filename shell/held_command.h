#pragma once

#include <cstdint>

namespace tarvello {

// The command the quit dialog holds while it asks whether to save the
// unsaved image first; it goes on after Yes (once saved) or No. A
// load_named loads the file the application holds in held_file (a recent
// file or one dropped on the window) without the open dialog.
enum class HeldCommand : std::uint8_t { none, load, read, exit, load_named };

} // namespace tarvello
