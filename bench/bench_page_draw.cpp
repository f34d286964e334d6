// A full page draw as the user gets it: the main window's show_page writes
// the 32 address cells and 512 data cells of a page, then the three grids
// are painted. The goal is well below 1 ms per draw, so paging through an
// image feels instant.

#include "editor/page_view.h"
#include "editor/string_grid.h"
#include "shell/main_window.h"
#include "shell/tarvello_app.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace tarvello {
namespace {

constexpr std::int32_t image_size = 65536;
constexpr std::int32_t pages = image_size / page_bytes;

// The program with a full 64 KB image loaded and the splash gone, and an
// image of the size of each grid to paint it into.
struct PageDraw {
    PageDraw() {
        TarvelloApp::Setup setup;
        setup.port.error = "no board in a benchmark";
        setup.file_chooser = [](FileDialog&) { return false; };
        app = std::make_unique<TarvelloApp>(std::move(setup));
        app->main_window->end_splash();
        ImageBuffer& image = app->image;
        for (std::int32_t a = 0; a < image_size; ++a)
            image.data_buffer[a] = static_cast<std::uint8_t>((a * 7 + (a >> 8)) & 0xFF);
        image.data_size = image_size;
        image.data_loaded = true;
        app->main_window->enable_after_image(false);
        for (StringGrid* grid : grids())
            canvases.emplace_back(grid->size(), QImage::Format_ARGB32_Premultiplied);
    }

    std::vector<StringGrid*> grids() const {
        MainWindow& window = *app->main_window;
        return {window.address_grid, window.hex_grid, window.ascii_grid};
    }

    void set_page(std::int32_t page) { app->main_window->show_rows_from(page * 16); }

    void paint() {
        const std::vector<StringGrid*> all = grids();
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i]->render(&canvases[i]);
        benchmark::DoNotOptimize(canvases[1].constBits());
    }

    std::unique_ptr<TarvelloApp> app;
    std::vector<QImage> canvases;
};

std::unique_ptr<PageDraw> draw;

// Pages alternate so that every cell really changes on every draw.
void BM_FullPageDraw(benchmark::State& state) {
    std::int32_t page = 0;
    for (auto _ : state) {
        draw->set_page(page);
        draw->paint();
        page = (page + 1) % pages;
    }
}
BENCHMARK(BM_FullPageDraw)->Unit(benchmark::kMicrosecond);

// The two halves apart, to see where the time goes.
void BM_SetCellsOnly(benchmark::State& state) {
    std::int32_t page = 0;
    for (auto _ : state) {
        draw->set_page(page);
        page = (page + 1) % pages;
    }
}
BENCHMARK(BM_SetCellsOnly)->Unit(benchmark::kMicrosecond);

void BM_PaintOnly(benchmark::State& state) {
    draw->set_page(3);
    for (auto _ : state)
        draw->paint();
}
BENCHMARK(BM_PaintOnly)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarvello

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    tarvello::draw = std::make_unique<tarvello::PageDraw>();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tarvello::draw.reset();
    return 0;
}
