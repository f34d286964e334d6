// Software cost of the board protocol: a whole 27512 read and a whole empty
// test in each mode and with each protocol, over a port that costs nothing.
// A real port access takes about 1 us, so the program's own share should stay
// under 10 ns per access; the fast protocol's bookkeeping of what the board
// holds is part of it, counted against the accesses it still makes.
#include "bench/counting_port.h"
#include "operations/chip_operations.h"
#include "protocol/programmer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using tarvello::BoardMode;
using tarvello::ChipType;
using tarvello::Programmer;

using tarvello::bench::CountingPort;

constexpr std::int32_t chip_size = 65536;

template <typename Loop> void run(benchmark::State& state, Loop loop) {
    const bool uni = state.range(0) == 1;
    CountingPort port;
    Programmer p(port, state.range(1) == 1 ? tarvello::Protocol::exact : tarvello::Protocol::fast);
    p.board_mode = uni ? BoardMode::unidirectional : BoardMode::bidirectional;
    p.chip_type = ChipType::eprom_27512;
    std::chrono::nanoseconds spent{0};
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        const auto before = port.accesses;
        const auto start = std::chrono::steady_clock::now();
        bytes += static_cast<std::uint64_t>(loop(p));
        p.reset_programmer();
        spent += std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(port.accesses - before);
    }
    state.counters["accesses_per_byte"] =
        static_cast<double>(port.accesses) / static_cast<double>(bytes);
    state.counters["ns_per_access"] =
        static_cast<double>(spent.count()) / static_cast<double>(port.accesses);
    state.SetItemsProcessed(static_cast<std::int64_t>(bytes));
}

// The read: every byte of the chip into a buffer, through the loop the
// Read command runs.
void BM_ReadChip(benchmark::State& state) {
    std::vector<std::uint8_t> buffer(chip_size);
    run(state, [&buffer](Programmer& p) {
        tarvello::NullProgress progress;
        tarvello::read_chip(p, 0, chip_size, buffer.data(), progress);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        return chip_size;
    });
}

// The empty test of a blank 27512: one address setting and six reads per
// address, through the loop the Empty test command runs.
void BM_EmptyTest(benchmark::State& state) {
    run(state, [](Programmer& p) {
        tarvello::NullProgress progress;
        const auto outcome = tarvello::empty_test(p, progress);
        benchmark::DoNotOptimize(outcome);
        return chip_size;
    });
}

} // namespace

BENCHMARK(BM_ReadChip)
    ->ArgNames({"uni", "exact"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyTest)
    ->ArgNames({"uni", "exact"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
