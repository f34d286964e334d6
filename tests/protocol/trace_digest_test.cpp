// The port traffic of every chip operation, pinned access by access: each
// operation runs on a simulated board behind a port that folds every access
// (which register, written or read, and the byte) into a digest, and the
// digest must be the one recorded in the table below. The table was taken
// from the protocol as it stood before its wirings were split into files of
// their own; a change that moves one access of one operation, on any chip,
// in either wiring, exact or fast, shows here with the operation's name.
//
// A deliberate change of the traffic (a new shortcut, a board that needs a
// different sequence) must come with a new table: run the test with
// TARVELLO_PRINT_TRACE_DIGESTS=1 and it prints one.

#include "operations/chip_operations.h"
#include "protocol/programmer.h"
#include "simulator/board_faults.h"
#include "simulator/simulated_board.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarvello {
namespace {

// Forwards every access to the board and folds it into a 64-bit FNV-1a
// digest, with a count to tell "same digest, different length" apart.
class DigestPort final : public Port {
public:
    explicit DigestPort(Port& inner) : inner_(inner) {}

    void write_data(std::uint8_t value) override {
        fold('D', value);
        inner_.write_data(value);
    }
    void write_control(std::uint8_t value) override {
        fold('C', value);
        inner_.write_control(value);
    }
    std::uint8_t read_data() override { return folded('d', inner_.read_data()); }
    std::uint8_t read_status() override { return folded('s', inner_.read_status()); }
    std::uint8_t read_control() override { return folded('c', inner_.read_control()); }
    std::string error() const override { return inner_.error(); }
    bool failed() const override { return inner_.failed(); }
    void clear_error() override { inner_.clear_error(); }

    // "accesses:digest" of everything since the last take, then starts anew.
    std::string take() {
        char text[48];
        std::snprintf(text, sizeof text, "%llu:%016llx", static_cast<unsigned long long>(count_),
                      static_cast<unsigned long long>(digest_));
        digest_ = offset_basis;
        count_ = 0;
        return text;
    }

private:
    static constexpr std::uint64_t offset_basis = 0xcbf29ce484222325ull;
    static constexpr std::uint64_t prime = 0x100000001b3ull;

    void fold(char kind, std::uint8_t value) {
        digest_ = (digest_ ^ static_cast<std::uint8_t>(kind)) * prime;
        digest_ = (digest_ ^ value) * prime;
        ++count_;
        if (++accesses_ == interrupt_at) {
            interrupt.store(true);
        }
    }
    std::uint8_t folded(char kind, std::uint8_t value) {
        fold(kind, value);
        return value;
    }

public:
    // Raised at the access with this number (counted from the start), as a
    // signal handler would raise it.
    std::atomic<bool> interrupt{false};
    std::uint64_t interrupt_at = 0;

private:
    Port& inner_;
    std::uint64_t accesses_ = 0;
    std::uint64_t digest_ = offset_basis;
    std::uint64_t count_ = 0;
};

// A clock that moves a millisecond each time it is read, so that a pulse
// that is never acknowledged times out after the same number of polls on
// every run.
struct SteppingClock {
    std::chrono::steady_clock::time_point now{};
    std::chrono::steady_clock::time_point operator()() {
        now += std::chrono::milliseconds(1);
        return now;
    }
};

// Stretches that cross every 0x2000 boundary of the chip, where the
// type-dependent lines and the high address bits change, with its first
// and last bytes.
std::vector<std::pair<std::int32_t, std::int32_t>> windows(std::int32_t size) {
    std::vector<std::pair<std::int32_t, std::int32_t>> out{{0, 6}};
    for (std::int32_t boundary = 0x2000; boundary < size; boundary += 0x2000) {
        out.emplace_back(boundary - 3, 6);
    }
    out.emplace_back(size - 4, 4);
    return out;
}

// One board with its chip, the programmer over it behind the digest port.
struct Rig {
    Rig(BoardMode mode, ChipType chip, Protocol protocol)
        : board(mode, chip), digest(board), programmer(digest, protocol) {
        programmer.clock = SteppingClock{};
        programmer.pulse_timeout = std::chrono::milliseconds(5);
        programmer.chip_type = chip;
    }
    // What the window and tarvello-cli do at start: detect, then reset.
    void start() {
        programmer.board_mode = programmer.detect_hardware();
        programmer.reset_programmer();
    }
    void fault(const char* name, std::optional<std::uint64_t> value = std::nullopt) {
        apply_fault_switch(board, FaultSwitch{name, value});
    }
    void fill(const std::vector<std::uint8_t>& image) {
        for (std::int32_t a = 0; a < board.chip_size(); ++a) {
            board.set_chip_byte(a, image[static_cast<std::size_t>(a)]);
        }
    }
    std::int32_t size() const { return chip_size(programmer.chip_type); }

    SimulatedBoard board;
    DigestPort digest;
    Programmer programmer;
};

std::string outcome_text(int outcome, std::int32_t address) {
    return " -> " + std::to_string(outcome) + "@" + std::to_string(address);
}

std::string run_text(const BoardRun& run) {
    return " board " + std::to_string(static_cast<int>(run.before)) +
           (run.answered_after ? "" : " lost") + (run.port_failure.empty() ? "" : " failed");
}

std::string empty_run(Rig& rig) {
    NullProgress progress;
    EmptyTestResult result;
    const BoardRun run =
        run_on_board(rig.programmer, false, [&] { result = empty_test(rig.programmer, progress); });
    return run_text(run) + outcome_text(static_cast<int>(result.outcome), result.address);
}

std::string read_run(Rig& rig, std::int32_t start, std::int32_t count) {
    NullProgress progress;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    ReadResult result;
    const BoardRun run = run_on_board(rig.programmer, false, [&] {
        result = read_chip(rig.programmer, start, count, bytes.data(), progress);
    });
    return run_text(run) + outcome_text(static_cast<int>(result.outcome), result.address);
}

std::string write_run(Rig& rig, std::int32_t start, std::int32_t count,
                      const std::vector<std::uint8_t>& image) {
    NullProgress progress;
    WriteResult result;
    const BoardRun run = run_on_board(rig.programmer, true, [&] {
        result = write_chip(rig.programmer, start, count,
                            image.data() + static_cast<std::size_t>(start), progress);
    });
    return run_text(run) + outcome_text(static_cast<int>(result.outcome), result.address) +
           " pulses " + std::to_string(result.pulses) + " last " +
           std::to_string(result.last_programmed);
}

std::string compare_run(Rig& rig, std::int32_t start, std::int32_t count,
                        const std::vector<std::uint8_t>& image) {
    NullProgress progress;
    CompareResult result;
    const BoardRun run = run_on_board(rig.programmer, false, [&] {
        result = compare_chip(rig.programmer, start, count,
                              image.data() + static_cast<std::size_t>(start), progress);
    });
    return run_text(run) + outcome_text(static_cast<int>(result.outcome), result.address) +
           " differences " + std::to_string(result.differences);
}

// One operation: sets up its rig, runs, and returns the result in words.
struct Operation {
    const char* name;
    std::function<std::string(Rig&)> run;
};

const std::vector<Operation>& operations() {
    static const std::vector<Operation> list{
        {"detect and reset",
         [](Rig& rig) {
             rig.start();
             return std::string(" -> mode ") +
                    std::to_string(static_cast<int>(rig.programmer.board_mode));
         }},
        {"empty test, blank chip",
         [](Rig& rig) {
             rig.start();
             return empty_run(rig);
         }},
        {"empty test, a programmed byte",
         [](Rig& rig) {
             rig.board.set_chip_byte(rig.size() / 2 + 1, 0x5A);
             rig.start();
             return empty_run(rig);
         }},
        {"empty test, an unstable cell",
         [](Rig& rig) {
             rig.fault("unstable", 0x21);
             rig.start();
             return empty_run(rig);
         }},
        {"read, whole chip",
         [](Rig& rig) {
             rig.fill(testing::erased_and_varied(rig.size()));
             rig.start();
             return read_run(rig, 0, rig.size());
         }},
        {"write and compare, every boundary",
         [](Rig& rig) {
             const auto image = testing::erased_and_varied(rig.size());
             rig.start();
             std::string out;
             for (const auto& [start, count] : windows(rig.size())) {
                 out += write_run(rig, start, count, image);
             }
             for (const auto& [start, count] : windows(rig.size())) {
                 out += compare_run(rig, start, count, image);
             }
             return out;
         }},
        {"compare, whole chip, one difference",
         [](Rig& rig) {
             auto image = testing::erased_and_varied(rig.size());
             rig.fill(image);
             image[static_cast<std::size_t>(rig.size() - 7)] ^= 0x10;
             rig.start();
             return compare_run(rig, 0, rig.size(), image);
         }},
        {"write over a programmed chip",
         [](Rig& rig) {
             rig.fill(testing::erased_and_varied(rig.size()));
             rig.start();
             std::vector<std::uint8_t> image(static_cast<std::size_t>(rig.size()), 0x78);
             return write_run(rig, 1, 8, image);
         }},
        {"write, a stuck cell",
         [](Rig& rig) {
             rig.fault("stuck", 0x4);
             rig.start();
             return write_run(rig, 0, 8, testing::erased_and_varied(rig.size()));
         }},
        {"write, no acknowledge",
         [](Rig& rig) {
             rig.fault("no-ack");
             rig.start();
             return write_run(rig, 0, 4, testing::erased_and_varied(rig.size()));
         }},
        {"write, acknowledge stuck high",
         [](Rig& rig) {
             rig.fault("ack-stuck-high");
             rig.start();
             return write_run(rig, 0, 4, testing::erased_and_varied(rig.size()));
         }},
        {"write, slow acknowledge",
         [](Rig& rig) {
             rig.fault("slow-ack", 7);
             rig.start();
             return write_run(rig, 0, 6, testing::erased_and_varied(rig.size()));
         }},
        {"write, data lines unreadable",
         [](Rig& rig) {
             rig.fault("data-unreadable");
             rig.start();
             return write_run(rig, 0, 4, testing::erased_and_varied(rig.size()));
         }},
        {"detect, control reads the latch",
         [](Rig& rig) {
             rig.fault("control-reads-latch");
             rig.start();
             return read_run(rig, 0, 4);
         }},
        {"read, unplugged on the way",
         [](Rig& rig) {
             rig.start();
             rig.fault("unplug-after", rig.board.port_accesses() + 300);
             return read_run(rig, 0x100, 64);
         }},
        {"write, port error on the way",
         [](Rig& rig) {
             rig.start();
             rig.fault("port-error-after", rig.board.port_accesses() + 400);
             return write_run(rig, 0x10, 32, testing::erased_and_varied(rig.size()));
         }},
        {"write, interrupted by a signal",
         [](Rig& rig) {
             rig.start();
             rig.programmer.interrupt = &rig.digest.interrupt;
             rig.digest.interrupt_at = rig.board.port_accesses() + 700;
             return write_run(rig, 0x20, 16, testing::erased_and_varied(rig.size()));
         }},
        {"no board",
         [](Rig& rig) {
             rig.fault("no-board");
             rig.start();
             return read_run(rig, 0, 4);
         }},
    };
    return list;
}

struct Config {
    BoardMode mode;
    ChipType chip;
    Protocol protocol;
};

std::string config_name(const Config& c) {
    return std::string(chip_name(c.chip)) + (c.mode == BoardMode::unidirectional ? " uni" : " bi") +
           (c.protocol == Protocol::exact ? " exact" : " fast");
}

std::vector<Config> configs() {
    std::vector<Config> out;
    for (const ChipType chip : all_chip_types) {
        for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
            for (const Protocol protocol : {Protocol::exact, Protocol::fast}) {
                out.push_back({mode, chip, protocol});
            }
        }
    }
    return out;
}

// Recorded from the protocol before the split: "chip mode protocol / operation"
// -> "accesses:digest -> result".
const std::map<std::string, std::string>& recorded() {
    static const std::map<std::string, std::string> table{
#include "tests/protocol/trace_digests.inc"
    };
    return table;
}

TEST(TraceDigest, EveryOperationMakesTheRecordedPortTraffic) {
    const bool print = std::getenv("TARVELLO_PRINT_TRACE_DIGESTS") != nullptr;
    for (const Config& config : configs()) {
        for (const Operation& op : operations()) {
            Rig rig(config.mode, config.chip, config.protocol);
            const std::string result = op.run(rig);
            const std::string key = config_name(config) + " / " + op.name;
            const std::string got = rig.digest.take() + result;
            if (print) {
                std::printf("{\"%s\", \"%s\"},\n", key.c_str(), got.c_str());
                continue;
            }
            const auto found = recorded().find(key);
            ASSERT_NE(found, recorded().end()) << key << " has no recorded traffic";
            EXPECT_EQ(got, found->second) << key;
        }
    }
}

} // namespace
} // namespace tarvello
