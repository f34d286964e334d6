// The four chip operations over a whole 27512, through the same functions
// the windows call. A real parallel port takes about 1 us per register
// access, so what the program itself adds per byte, and what its progress
// reports add, is measured against that.

#include "bench/counting_port.h"
#include "operations/chip_operations.h"
#include "ports/port.h"
#include "protocol/programmer.h"
#include "simulator/simulated_board.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <vector>

namespace tarvello {
namespace {

constexpr std::int32_t chip_size = 65536;
constexpr double real_port_access_seconds = 1e-6;

using ZeroCostPort = bench::CountingPort;

// What a progress display does at the least: turn the address into text.
class FormattingProgress final : public ProgressSink {
public:
    void report(std::int32_t address) override {
        const auto result = std::to_chars(text_, text_ + sizeof text_, address);
        benchmark::DoNotOptimize(text_);
        benchmark::DoNotOptimize(result.ptr);
    }

private:
    char text_[12] = {};
};

void bidirectional_27512(Programmer& programmer) {
    programmer.board_mode = BoardMode::bidirectional;
    programmer.chip_type = ChipType::eprom_27512;
}

// A 27512 on the zero-cost port, with an image of blank bytes.
struct ZeroCostRig {
    ZeroCostRig() { bidirectional_27512(programmer); }
    ZeroCostPort port;
    Programmer programmer{port};
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(chip_size, 0xFF);
};

// Time per chip byte, from the time per iteration of a whole-chip run.
benchmark::Counter time_per_byte() {
    return benchmark::Counter(chip_size, benchmark::Counter::kIsIterationInvariantRate |
                                             benchmark::Counter::kInvert);
}

// read is the verified read of two passes, what both front ends do by
// default; read_once the single read (--reads 1). On the zero-cost port
// real_port_ms says what the two passes cost on a real port: about twice a
// single read, the 3 s over a 27512 that a bidirectional board takes.
enum class Operation { empty_test, read, read_once, write, compare };

void run(Operation op, Programmer& programmer, std::vector<std::uint8_t>& image,
         ProgressSink& progress) {
    switch (op) {
    case Operation::empty_test:
        benchmark::DoNotOptimize(empty_test(programmer, progress));
        break;
    case Operation::read:
        read_chip(programmer, 0, chip_size, image.data(), progress, verified_read);
        break;
    case Operation::read_once:
        read_chip(programmer, 0, chip_size, image.data(), progress, single_read);
        break;
    case Operation::write:
        benchmark::DoNotOptimize(write_chip(programmer, 0, chip_size, image.data(), progress));
        break;
    case Operation::compare:
        benchmark::DoNotOptimize(compare_chip(programmer, 0, chip_size, image.data(), progress));
        break;
    }
    benchmark::ClobberMemory();
}

// Time per byte here is the program's own: the port does no work.
void BM_ZeroCostPort(benchmark::State& state, Operation op) {
    ZeroCostRig rig;
    NullProgress progress;
    for (auto _ : state) {
        run(op, rig.programmer, rig.image, progress);
    }
    const double per_iteration = static_cast<double>(rig.port.accesses) /
                                 static_cast<double>(state.iterations()) / chip_size;
    state.counters["port_accesses_per_byte"] = per_iteration;
    state.counters["real_port_ms"] = per_iteration * chip_size * real_port_access_seconds * 1e3;
    state.counters["program_time_per_byte"] = time_per_byte();
    state.SetItemsProcessed(state.iterations() * chip_size);
}

// The same on the simulated board, which models every register access.
// The write programs a varied image into a freshly erased chip each time,
// so the extra pulses of bits that take several are part of it.
void BM_SimulatedBoard(benchmark::State& state, Operation op) {
    SimulatedBoard board(BoardMode::bidirectional, ChipType::eprom_27512);
    Programmer programmer(board);
    bidirectional_27512(programmer);
    programmer.reset_programmer();
    std::vector<std::uint8_t> image(chip_size, 0xFF);
    if (op == Operation::write) {
        for (std::int32_t i = 0; i < chip_size; ++i) {
            image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 37 + (i >> 8));
        }
    }
    NullProgress progress;
    for (auto _ : state) {
        if (op == Operation::write) {
            state.PauseTiming();
            board.erase();
            state.ResumeTiming();
        }
        run(op, programmer, image, progress);
    }
    state.counters["time_per_byte"] = time_per_byte();
    state.SetItemsProcessed(state.iterations() * chip_size);
}

// A full read with a sink that formats every report, against the time the
// port accesses of that read take on a real port; the target is under 5%.
void BM_ProgressReportsOfFullRead(benchmark::State& state) {
    ZeroCostRig rig;
    NullProgress silent;
    read_chip(rig.programmer, 0, chip_size, rig.image.data(), silent);
    const double real_read_seconds =
        static_cast<double>(rig.port.accesses) * real_port_access_seconds;

    FormattingProgress progress;
    std::int64_t reports = 0;
    std::chrono::duration<double> spent{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::int32_t a = 0; a < chip_size; a += read_report_step) {
            progress.report(a);
            ++reports;
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    const double per_read = spent.count() / static_cast<double>(state.iterations());
    state.counters["reports_per_read"] = static_cast<double>(reports) / state.iterations();
    state.counters["pct_of_real_port_read"] = 100.0 * per_read / real_read_seconds;
}

// The read loop with the formatting sink in place, to compare with the
// zero-cost read above.
void BM_ReadWithFormattingProgress(benchmark::State& state) {
    ZeroCostRig rig;
    FormattingProgress progress;
    for (auto _ : state) {
        run(Operation::read, rig.programmer, rig.image, progress);
    }
    state.counters["program_time_per_byte"] = time_per_byte();
}

BENCHMARK_CAPTURE(BM_ZeroCostPort, empty_test, Operation::empty_test)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ZeroCostPort, read, Operation::read)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ZeroCostPort, read_once, Operation::read_once)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ZeroCostPort, write, Operation::write)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ZeroCostPort, compare, Operation::compare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SimulatedBoard, empty_test, Operation::empty_test)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SimulatedBoard, read, Operation::read)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SimulatedBoard, read_once, Operation::read_once)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SimulatedBoard, write, Operation::write)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SimulatedBoard, compare, Operation::compare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressReportsOfFullRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadWithFormattingProgress)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvello

BENCHMARK_MAIN();
