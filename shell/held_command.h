#pragma once

#include <cstdint>

namespace tarvello {

// The command the quit dialog holds while it asks whether to save the
// unsaved image first; it goes on after Yes (once saved) or No.
enum class HeldCommand : std::uint8_t { none, load, read, exit };

} // namespace tarvello
