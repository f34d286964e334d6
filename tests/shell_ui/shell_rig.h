#pragma once

#include "shell/tarvello_app.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tarvello::testing {

struct RigOptions {
    // A simulated bidirectional board on the port; false: the port could
    // not be opened (NO HARDWARE!).
    bool board = true;
    // The image block cannot be allocated.
    bool allocation_fails = false;
};

// A fresh program, shown, with its splash still up and the splash timer running.
std::unique_ptr<TarvelloApp> start_app(RigOptions options = {});

// The same, past its splash (end_splash run at once).
std::unique_ptr<TarvelloApp> started_past_splash(RigOptions options = {});

// Puts `size` bytes into the image as a load would leave them (byte at
// offset a from `byte_at`), marks it loaded and shows it from row 16 × `page` (the old 256-byte
// page at the start size).
void fill_and_draw(TarvelloApp& app, std::int32_t size, std::int32_t page,
                   const std::function<std::uint8_t(std::int32_t)>& byte_at);

// A byte pattern that differs between neighbouring offsets and pages.
std::uint8_t pattern_byte(std::int32_t offset);

} // namespace tarvello::testing
