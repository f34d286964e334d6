// What the board guard costs at start-up: the fork of the guard process,
// its set-up (signals, the port taken) and the round trip that says it is
// ready, against opening the simulated board alone. Both programs pay it
// once per run, right after the port is opened; a chip command then pays
// two pipe writes (busy, idle), measured as well. The process forked is
// this benchmark's, about the size of a program at that point (no windows
// yet), so the fork's page-table copy is of the same order.

#include "operations/board_guard.h"
#include "operations/port_setup.h"
#include "protocol/reset_sequence.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>

namespace tarvello {
namespace {

BackendOptions simulated() {
    BackendOptions options;
    options.kind = BackendOptions::Kind::simulated;
    options.sim_chip = ChipType::eprom_27512;
    return options;
}

void BM_OpenPortAlone(benchmark::State& state) {
    for (auto _ : state) {
        OpenedPort opened = open_backend(simulated());
        benchmark::DoNotOptimize(opened.port.get());
    }
}
BENCHMARK(BM_OpenPortAlone)->Unit(benchmark::kMicrosecond);

// Closes the guard's pipe and waits for it to end.
void end_guard(std::unique_ptr<BoardGuard> guard) {
    const pid_t pid = guard->pid();
    guard.reset();
    ::waitpid(pid, nullptr, 0);
}

// The guard over `opened`, or the benchmark stopped with the reason.
std::unique_ptr<BoardGuard> start_guard(benchmark::State& state, const OpenedPort& opened) {
    std::string error;
    auto guard = BoardGuard::start(opened, error);
    if (!guard) {
        state.SkipWithError(error.c_str());
    }
    return guard;
}

// Start (fork, ready word) and end (pipe closed, guard reaped).
void BM_OpenPortAndStartGuard(benchmark::State& state) {
    for (auto _ : state) {
        OpenedPort opened = open_backend(simulated());
        auto guard = start_guard(state, opened);
        if (!guard) {
            return;
        }
        end_guard(std::move(guard));
    }
}
BENCHMARK(BM_OpenPortAndStartGuard)->Unit(benchmark::kMicrosecond);

// What each chip command adds: the reset table and the two words.
void BM_GuardWordsPerCommand(benchmark::State& state) {
    OpenedPort opened = open_backend(simulated());
    auto guard = start_guard(state, opened);
    if (!guard) {
        return;
    }
    for (auto _ : state) {
        guard->busy(reset_sequence(BoardMode::bidirectional, ChipType::eprom_27512));
        guard->idle();
    }
    end_guard(std::move(guard));
}
BENCHMARK(BM_GuardWordsPerCommand)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarvello

BENCHMARK_MAIN();
