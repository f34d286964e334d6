/*
 * Builds a complete program for a test and puts image bytes straight into its buffer. start_app
 * turns the options into a setup before construction, and started_past_splash then ends the splash
 * without waiting. fill_and_draw needs an allocated buffer with room for size bytes.
 */
#include "tests/shell_ui/shell_rig.h"

#include "shell/main_window.h"
#include "simulator/simulated_board.h"
#include "widgets/ui_style.h"

#include <QApplication>

namespace tarvello::testing {

std::unique_ptr<TarvelloApp> start_app(RigOptions options) {
    TarvelloApp::Setup setup;
    if (options.board) {
        setup.port.port =
            std::make_unique<SimulatedBoard>(BoardMode::bidirectional, ChipType::eprom_27512);
    } else {
        setup.port.error = "Cannot open /dev/parport0: No such file or directory";
    }
    if (options.allocation_fails) {
        setup.allocator = [](std::size_t) -> std::uint8_t* { return nullptr; };
    }
    // Reports that no file was chosen until a test installs its own chooser.
    setup.file_chooser = [](FileDialog&) { return false; };
    auto app = std::make_unique<TarvelloApp>(std::move(setup));
    app->show();
    return app;
}

std::unique_ptr<TarvelloApp> started_past_splash(RigOptions options) {
    auto app = start_app(options);
    app->main_window->end_splash();
    return app;
}

void fill_and_draw(TarvelloApp& app, std::int32_t size, std::int32_t page,
                   const std::function<std::uint8_t(std::int32_t)>& byte_at) {
    for (std::int32_t a = 0; a < size; ++a) {
        app.image.data_buffer[a] = byte_at(a);
    }
    app.image.data_size = size;
    app.image.data_loaded = true;
    // Written behind the model's back, as a chip read does.
    app.image_model.image_replaced();
    app.main_window->show_rows_from(page * 16);
}

std::uint8_t pattern_byte(std::int32_t offset) {
    // The offset / 256 term separates pages, since 7 * 256 is 0 modulo 256: offset 0 gives 3,
    // offset 256 gives 4.
    return static_cast<std::uint8_t>((offset * 7 + offset / 256 + 3) & 0xFF);
}

} // namespace tarvello::testing
