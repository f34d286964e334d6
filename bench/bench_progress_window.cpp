// What the progress window costs a full 27512 read: 656 reports, each
// setting the address label, repainting only that label and letting the
// system repaint without delivering input. A real port needs about 3 s for
// the read itself (44 register accesses per byte at about 1 us each); the
// reports should add well under 5% of that.

#include "operations/chip_operations.h"
#include "operations/progress_window.h"
#include "shell/main_window.h"
#include "shell/tarvello_app.h"
#include "simulator/simulated_board.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace tarvello {
namespace {

constexpr std::int32_t chip_size = 65536;
constexpr double full_read_on_real_port_seconds = 65536 * 44 * 1e-6;

std::unique_ptr<TarvelloApp> make_app() {
    TarvelloApp::Setup setup;
    setup.port.port = std::make_unique<SimulatedBoard>();
    setup.port.simulated = true;
    setup.file_chooser = [](FileDialog&) { return false; };
    auto app = std::make_unique<TarvelloApp>(std::move(setup));
    app->show();
    app->main_window->end_splash(); // no splash in front
    return app;
}

void BM_ProgressWindowReportsOfFullRead(benchmark::State& state) {
    auto app = make_app();
    ProgressWindow& window = *app->progress_window;
    ProgressWindowSink sink(window);
    window.begin_operation(QStringLiteral("READ EPROM"), QStringLiteral("reading"));
    std::int64_t reports = 0;
    for (auto _ : state) {
        for (std::int32_t a = 0; a < chip_size; a += read_report_step) {
            sink.report(a);
            ++reports;
        }
    }
    window.end_operation();
    state.counters["reports"] =
        benchmark::Counter(static_cast<double>(reports), benchmark::Counter::kAvgIterations);
    // The time above should stay below this: 5% of the read on a real port.
    state.counters["budget_ms"] = full_read_on_real_port_seconds * 0.05 * 1000;
}

} // namespace
} // namespace tarvello

BENCHMARK(tarvello::BM_ProgressWindowReportsOfFullRead)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
