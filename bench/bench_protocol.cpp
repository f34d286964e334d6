// What the fast protocol saves on a real board, against the exact one.
//
// On a real board the program's own time is negligible next to the port:
// about 1 us per register access and about 1 ms per programming pulse. So
// each run here counts accesses and pulses on the simulated board and turns
// them into a modelled real-board time: 1 us per access plus 1 ms per pulse.
// The simulated board ends a pulse at the first poll, so a pulse costs one
// status read plus its millisecond (on a real board the polls fill that
// millisecond); its chip takes every byte at the first try (three pulses
// with over-programming), so the pulses that differ are those the fast
// protocol leaves out.
//
// Every operation, both wirings, every chip size, for a chip-size image of
// random bytes; and for the common case of a small ROM image in a big chip,
// 8 KB of random bytes in a 27512 with the rest left 0xFF. The empty test
// runs on a blank chip. Counters: per byte of the chip, fast and exact, and
// the fast/exact ratios of accesses, pulses (writes only) and modelled time.
//
// Two of the ratios have targets: a read makes at most 0.55 of the exact
// accesses in both wirings, and the 8 KB image written into a 27512 takes at
// most 0.15 of the exact modelled time. They are ratios of counts, the same
// on every machine, so a case that misses its target fails, as does one
// whose operation fails or that breaks the chip's pin rules, and the program
// then exits with status 1: `make bench` stops there, and the ctest entry
// that runs the cases with a target fails.

#include "operations/chip_operations.h"
#include "protocol/programmer.h"
#include "simulator/simulated_board.h"
#include "tests/test_pattern.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvello {
namespace {

constexpr double seconds_per_access = 1e-6;
constexpr double seconds_per_pulse = 1e-3;
constexpr std::int32_t sparse_image_size = 8192;
constexpr double read_accesses_target = 0.55;
constexpr double sparse_write_time_target = 0.15;

// Cases that failed; main's exit status.
int failed_cases = 0;

void fail(benchmark::State& state, const std::string& why) {
    ++failed_cases;
    state.SkipWithError(why.c_str());
}

enum class Operation { empty_test, read, write, compare };
enum class Image { random, sparse_8k };

// The tests' fixed pseudo-random bytes, over the whole chip or its first
// 8 KB with the rest left erased.
std::vector<std::uint8_t> make_image(std::int32_t size, Image kind) {
    std::vector<std::uint8_t> image = testing::pattern(
        static_cast<std::size_t>(kind == Image::random ? size : sparse_image_size));
    image.resize(static_cast<std::size_t>(size), 0xFF);
    return image;
}

struct Traffic {
    std::uint64_t accesses = 0;
    std::uint64_t pulses = 0;
    bool succeeded = false;
    std::uint64_t violations = 0;

    double modelled_seconds() const {
        return static_cast<double>(accesses) * seconds_per_access +
               static_cast<double>(pulses) * seconds_per_pulse;
    }
};

// One operation over the whole chip from the start-up state (detection's
// result set, board reset), as the window would run it.
Traffic run_once(Operation op, BoardMode mode, ChipType chip,
                 const std::vector<std::uint8_t>& image, Protocol protocol) {
    SimulatedBoard board(mode, chip);
    board.set_max_pulses(1);
    board.pulse_timing.length = 1;
    const std::int32_t size = chip_size(chip);
    if (op == Operation::read || op == Operation::compare) {
        for (std::int32_t a = 0; a < size; ++a) {
            board.set_chip_byte(a, image[static_cast<std::size_t>(a)]);
        }
    }
    Programmer programmer(board, protocol);
    programmer.board_mode = mode;
    programmer.chip_type = chip;
    programmer.reset_programmer();
    board.reset_counters();

    NullProgress progress;
    std::vector<std::uint8_t> read_back(static_cast<std::size_t>(size));
    Traffic t;
    switch (op) {
    case Operation::empty_test:
        t.succeeded = empty_test(programmer, progress) == EmptyTestOutcome::empty;
        break;
    case Operation::read:
        read_chip(programmer, 0, size, read_back.data(), progress);
        t.succeeded = read_back == image;
        break;
    case Operation::write:
        t.succeeded =
            write_chip(programmer, 0, size, image.data(), progress) == WriteOutcome::success;
        break;
    case Operation::compare:
        t.succeeded =
            compare_chip(programmer, 0, size, image.data(), progress) == CompareOutcome::equal;
        break;
    }
    benchmark::DoNotOptimize(read_back.data());
    t.accesses = board.port_accesses();
    t.pulses = board.pulse_requests();
    t.violations = board.protocol_violations();
    return t;
}

void BM_Protocol(benchmark::State& state, Operation op, BoardMode mode, ChipType chip, Image kind) {
    const std::int32_t size = chip_size(chip);
    const std::vector<std::uint8_t> image = op == Operation::empty_test
                                                ? std::vector<std::uint8_t>(size, 0xFF)
                                                : make_image(size, kind);
    Traffic fast;
    for (auto _ : state) {
        fast = run_once(op, mode, chip, image, Protocol::fast);
    }
    const Traffic exact = run_once(op, mode, chip, image, Protocol::exact);
    if (!fast.succeeded || !exact.succeeded) {
        fail(state, "the operation did not succeed on the simulated board");
        return;
    }
    if (fast.violations != 0 || exact.violations != 0) {
        fail(state, "the simulated board saw traffic a real chip would not take");
        return;
    }
    const double bytes = size;
    const double accesses_ratio =
        static_cast<double>(fast.accesses) / static_cast<double>(exact.accesses);
    const double time_ratio = fast.modelled_seconds() / exact.modelled_seconds();
    if (op == Operation::read && accesses_ratio > read_accesses_target) {
        fail(state, "accesses_ratio " + std::to_string(accesses_ratio) + " is above the target " +
                        std::to_string(read_accesses_target));
        return;
    }
    if (op == Operation::write && kind == Image::sparse_8k &&
        time_ratio > sparse_write_time_target) {
        fail(state, "time_ratio " + std::to_string(time_ratio) + " is above the target " +
                        std::to_string(sparse_write_time_target));
        return;
    }
    state.counters["accesses_per_byte"] = static_cast<double>(fast.accesses) / bytes;
    state.counters["exact_accesses_per_byte"] = static_cast<double>(exact.accesses) / bytes;
    state.counters["accesses_ratio"] = accesses_ratio;
    state.counters["pulses_per_byte"] = static_cast<double>(fast.pulses) / bytes;
    state.counters["exact_pulses_per_byte"] = static_cast<double>(exact.pulses) / bytes;
    if (exact.pulses != 0) {
        // Only the write pulses; elsewhere there is no ratio to give.
        state.counters["pulses_ratio"] =
            static_cast<double>(fast.pulses) / static_cast<double>(exact.pulses);
    }
    state.counters["modelled_s"] = fast.modelled_seconds();
    state.counters["exact_modelled_s"] = exact.modelled_seconds();
    state.counters["time_ratio"] = time_ratio;
}

const char* operation_name(Operation op) {
    switch (op) {
    case Operation::empty_test:
        return "empty_test";
    case Operation::read:
        return "read";
    case Operation::write:
        return "write";
    case Operation::compare:
        return "compare";
    }
    return "?";
}

// Registered at start-up: the cases are a product, not a list to copy.
const bool registered = [] {
    for (const Operation op :
         {Operation::empty_test, Operation::read, Operation::write, Operation::compare}) {
        for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
            for (const ChipType chip : all_chip_types) {
                std::vector<Image> images{Image::random};
                if (chip == ChipType::eprom_27512 && op != Operation::empty_test) {
                    images.push_back(Image::sparse_8k);
                }
                for (const Image kind : images) {
                    const std::string name = std::string("BM_Protocol/") + operation_name(op) +
                                             "/" +
                                             (mode == BoardMode::unidirectional ? "uni" : "bi") +
                                             "/" + std::string(chip_name(chip)) + "/" +
                                             (op == Operation::empty_test ? "blank"
                                              : kind == Image::random     ? "random"
                                                                          : "8k_of_random");
                    benchmark::RegisterBenchmark(name.c_str(), BM_Protocol, op, mode, chip, kind)
                        ->Iterations(1)
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
    return true;
}();

} // namespace
} // namespace tarvello

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return tarvello::failed_cases == 0 ? 0 : 1;
}
