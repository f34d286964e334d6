// Software cost of the board protocol: a whole 27512 read and a whole empty
// test in each mode, over a port that costs nothing. A real port access takes
// about 1 us, so the program's own share should stay under 10 ns per access.
#include "programmer/programmer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using tarvello::Programmer;

// Counts accesses and answers like an erased chip on an idle board: data
// lines 0xFF, control lines all high (nibble 0xF), acknowledge high.
class CountingPort final : public tarvello::Port {
public:
    std::uint64_t accesses = 0;
    void write_data(std::uint8_t) override { ++accesses; }
    void write_control(std::uint8_t) override { ++accesses; }
    std::uint8_t read_data() override {
        ++accesses;
        return 0xFF;
    }
    std::uint8_t read_status() override {
        ++accesses;
        return 0x40;
    }
    std::uint8_t read_control() override {
        ++accesses;
        return 0x04;
    }
};

constexpr std::int32_t chip_size = 65536;

template <typename Loop> void run(benchmark::State& state, bool uni, Loop loop) {
    CountingPort port;
    Programmer p(port);
    p.unidirectional_mode = uni;
    p.port_mode = uni ? 1 : 2;
    p.eprom_type = 8;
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

// The read: every byte of the chip into a buffer.
void BM_ReadChip(benchmark::State& state) {
    std::vector<std::uint8_t> buffer(chip_size);
    run(state, state.range(0) == 1, [&buffer](Programmer& p) {
        for (std::int32_t a = 0; a < chip_size; ++a) {
            p.set_address(a);
            buffer[static_cast<std::size_t>(a)] = p.read_byte();
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        return chip_size;
    });
}

// The empty test: every byte compared with 0xFF, stopping at the first other.
void BM_EmptyTest(benchmark::State& state) {
    run(state, state.range(0) == 1, [](Programmer& p) {
        std::int32_t a = 0;
        for (; a < chip_size; ++a) {
            p.set_address(a);
            if (p.read_byte() != 0xFF) {
                break;
            }
        }
        return a;
    });
}

} // namespace

BENCHMARK(BM_ReadChip)->ArgName("uni")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyTest)->ArgName("uni")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
