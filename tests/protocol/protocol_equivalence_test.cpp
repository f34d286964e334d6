// The fast protocol against the exact one, over two simulated boards side by
// side: the chip must see exactly the same pins at every read and at the
// start and end of every pulse. Leaving out writes of values the board
// already holds must change nothing there; leaving out the pulses of a 0xFF
// byte must change nothing but those pulses. The chips, the images read and
// the results must come out the same.
#include "operations/chip_operations.h"
#include "protocol/programmer.h"
#include "simulator/simulated_board.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tarvello {
namespace {

std::string describe(const PinSnapshot& p) {
    std::ostringstream out;
    out << (p.event == ChipEvent::read          ? "read"
            : p.event == ChipEvent::pulse_start ? "pulse start"
                                                : "pulse end")
        << " address " << std::hex << p.address << " cell " << p.cell << " data " << int{p.data}
        << " /CE " << !p.chip_enable_low << " /OE " << !p.output_enable_low << " pin27 "
        << p.pin27_high << " pin1 " << p.pin1_high << " Vpp1 " << p.vpp_pin1 << " Vpp22 "
        << p.vpp_pin22 << " request " << p.pulse_request << " programmed " << p.programmed;
    return out.str();
}

// What the board holds beyond the chip's pins: its eight registers (the
// unidirectional wiring) and eight latches (the bidirectional one), at a
// chip event or a status read. A board whose data latches drive or pull
// the chip's data lines during a read would read what they hold.
struct BoardState {
    enum class At : std::uint8_t { read, pulse_start, pulse_end, status_read };
    At at = At::read;
    std::uint8_t data = 0xFF; // a chip event's data lines
    std::array<std::uint8_t, 8> registers{};
    std::array<std::uint8_t, 8> latches{};

    bool operator==(const BoardState&) const = default;
};

BoardState state_of(const SimulatedBoard& board, BoardState::At at, std::uint8_t data) {
    BoardState state;
    state.at = at;
    state.data = data;
    for (int i = 0; i < 8; ++i) {
        state.registers[static_cast<std::size_t>(i)] = board.register_value(i);
        state.latches[static_cast<std::size_t>(i)] = board.latch_value(i);
    }
    return state;
}

std::string describe(const BoardState& s) {
    static const char* const names[] = {"read", "pulse start", "pulse end", "status read"};
    std::ostringstream out;
    out << names[static_cast<int>(s.at)] << " data " << std::hex << int{s.data} << " registers";
    for (const std::uint8_t r : s.registers) {
        out << ' ' << int{r};
    }
    out << " latches";
    for (const std::uint8_t l : s.latches) {
        out << ' ' << int{l};
    }
    return out.str();
}

// The board, with the board's state noted at every status read (the chip
// events note theirs).
class StatusReadsNoted final : public Port {
public:
    StatusReadsNoted(SimulatedBoard& board, std::vector<BoardState>& states)
        : board_(board), states_(states) {}
    void write_data(std::uint8_t value) override { board_.write_data(value); }
    void write_control(std::uint8_t value) override { board_.write_control(value); }
    std::uint8_t read_data() override { return board_.read_data(); }
    std::uint8_t read_control() override { return board_.read_control(); }
    std::uint8_t read_status() override {
        states_.push_back(state_of(board_, BoardState::At::status_read, 0));
        return board_.read_status();
    }
    std::string error() const override { return board_.error(); }
    void clear_error() override { board_.clear_error(); }

private:
    SimulatedBoard& board_;
    std::vector<BoardState>& states_;
};

// A board with its chip, the programmer over it, and every chip event.
struct Side {
    Side(BoardMode mode, ChipType chip, Protocol protocol)
        : board(mode, chip), port(board, states), programmer(port) {
        programmer.set_protocol(protocol);
        programmer.board_mode = mode;
        programmer.chip_type = chip;
        board.on_chip_event = [this](const PinSnapshot& p) {
            events.push_back(p);
            const auto at = p.event == ChipEvent::read          ? BoardState::At::read
                            : p.event == ChipEvent::pulse_start ? BoardState::At::pulse_start
                                                                : BoardState::At::pulse_end;
            states.push_back(state_of(board, at, p.data));
        };
        programmer.reset_programmer();
    }
    SimulatedBoard board;
    std::vector<BoardState> states;
    StatusReadsNoted port;
    Programmer programmer;
    std::vector<PinSnapshot> events;
    std::vector<std::uint8_t> image;
};

// The exact protocol's board states with what the pulses of a 0xFF byte
// brought taken out: those pulses and the status reads that waited for
// them, up to the next event of a byte the fast protocol also handles.
std::vector<BoardState> without_erased_pulses(const std::vector<BoardState>& states) {
    std::vector<BoardState> out;
    bool in_erased_pulses = false;
    for (const BoardState& s : states) {
        const bool pulse = s.at == BoardState::At::pulse_start || s.at == BoardState::At::pulse_end;
        if (pulse && s.data == 0xFF) {
            in_erased_pulses = true;
            continue;
        }
        if (s.at == BoardState::At::status_read) {
            if (!in_erased_pulses) {
                out.push_back(s);
            }
            continue;
        }
        in_erased_pulses = false;
        out.push_back(s);
    }
    return out;
}

std::string first_difference(const std::vector<BoardState>& exact,
                             const std::vector<BoardState>& fast) {
    const std::size_t n = std::min(exact.size(), fast.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!(exact[i] == fast[i])) {
            return "state " + std::to_string(i) + ": exact " + describe(exact[i]) + ", fast " +
                   describe(fast[i]);
        }
    }
    if (exact.size() != fast.size()) {
        return "exact has " + std::to_string(exact.size()) + " states, fast " +
               std::to_string(fast.size());
    }
    return {};
}

// Sets up a side's chip and image; runs the operation and returns its
// result in words, the image it read (if any) left in side.image.
struct Scenario {
    const char* name;
    std::function<void(Side&)> prepare;
    std::function<std::string(Side&)> run;
    bool pulses = false;
};

std::string first_difference(const std::vector<PinSnapshot>& exact,
                             const std::vector<PinSnapshot>& fast) {
    const std::size_t n = std::min(exact.size(), fast.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!(exact[i] == fast[i])) {
            return "event " + std::to_string(i) + ": exact " + describe(exact[i]) + ", fast " +
                   describe(fast[i]);
        }
    }
    if (exact.size() != fast.size()) {
        return "exact has " + std::to_string(exact.size()) + " events, fast " +
               std::to_string(fast.size());
    }
    return {};
}

// The exact sequence with the pulses of a 0xFF byte taken out: the only
// events the fast protocol may leave out.
std::vector<PinSnapshot> without_erased_pulses(const std::vector<PinSnapshot>& events) {
    std::vector<PinSnapshot> out;
    for (const PinSnapshot& p : events) {
        if (p.event == ChipEvent::read || p.data != 0xFF) {
            out.push_back(p);
        }
    }
    return out;
}

// Stretches of a chip that cross each of its address boundaries where the
// type-dependent lines change (0x4000 steps), with its first and last bytes.
std::vector<std::pair<std::int32_t, std::int32_t>> windows(ChipType chip) {
    const std::int32_t size = chip_size(chip);
    std::vector<std::pair<std::int32_t, std::int32_t>> out{{0, 6}};
    for (std::int32_t boundary = 0x2000; boundary < size; boundary += 0x2000) {
        out.emplace_back(boundary - 5, 10);
    }
    out.emplace_back(size - 6, 6);
    return out;
}

void load_chip(Side& side) {
    side.image = testing::erased_and_varied(side.board.chip_size());
    for (std::int32_t a = 0; a < side.board.chip_size(); ++a) {
        side.board.set_chip_byte(a, side.image[static_cast<std::size_t>(a)]);
    }
}

// Runs `op(start, count)` on every window, as separate commands each ended
// by the reset, and joins the results it gives in words.
std::string over_windows(Side& side,
                         const std::function<std::string(std::int32_t, std::int32_t)>& op) {
    std::string outcome;
    for (const auto& [start, count] : windows(side.board.chip())) {
        outcome += op(start, count) + "; ";
        side.programmer.reset_programmer();
    }
    return outcome;
}

std::string read_windows(Side& side) {
    return over_windows(side, [&side](std::int32_t start, std::int32_t count) {
        NullProgress progress;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
        const ReadResult r = read_chip(side.programmer, start, count, bytes.data(), progress);
        std::copy(bytes.begin(), bytes.end(), side.image.begin() + start);
        return std::to_string(static_cast<int>(r.outcome)) + "@" + std::to_string(r.address);
    });
}

std::string compare_windows(Side& side) {
    return over_windows(side, [&side](std::int32_t start, std::int32_t count) {
        NullProgress progress;
        const CompareResult r =
            compare_chip(side.programmer, start, count, side.image.data() + start, progress);
        return std::to_string(static_cast<int>(r.outcome)) + "@" + std::to_string(r.address) +
               " differences " + std::to_string(r.differences);
    });
}

std::string write_windows(Side& side) {
    return over_windows(side, [&side](std::int32_t start, std::int32_t count) {
        NullProgress progress;
        const WriteResult r =
            write_chip(side.programmer, start, count, side.image.data() + start, progress);
        // The pulses of the last byte handled are the one thing allowed to
        // differ when it was a 0xFF: the exact protocol gives it one try,
        // the fast none.
        return std::to_string(static_cast<int>(r.outcome)) + "@" + std::to_string(r.address) +
               " wanted " + std::to_string(r.wanted) + " read " + std::to_string(r.read) +
               (r.wanted == 0xFF ? std::string() : " pulses " + std::to_string(r.pulses)) +
               " last " + std::to_string(r.last_programmed);
    });
}

// The address of a window's middle byte, where a fault shows in every type.
std::int32_t middle_of_last_boundary(ChipType chip) {
    const auto w = windows(chip);
    return w[w.size() - 2].first + 5;
}

const Scenario scenarios[] = {
    {"empty test through every boundary, stopped by the last byte",
     [](Side& side) { side.board.set_chip_byte(side.board.chip_size() - 1, 0x00); },
     [](Side& side) {
         NullProgress progress;
         const EmptyTestResult r = empty_test(side.programmer, progress);
         side.programmer.reset_programmer();
         return std::to_string(static_cast<int>(r.outcome)) + "@" + std::to_string(r.address) +
                " value " + std::to_string(r.value);
     }},
    {"read", load_chip, read_windows},
    {"compare that differs",
     [](Side& side) {
         load_chip(side);
         side.image[static_cast<std::size_t>(middle_of_last_boundary(side.board.chip()))] ^= 0x5A;
     },
     compare_windows},
    {"write of an image with erased bytes",
     [](Side& side) { side.image = testing::erased_and_varied(side.board.chip_size()); },
     write_windows, true},
    {"write that fails at a cell no pulse changes",
     [](Side& side) {
         side.image = testing::erased_and_varied(side.board.chip_size());
         std::int32_t stuck = middle_of_last_boundary(side.board.chip());
         if (side.image[static_cast<std::size_t>(stuck)] == 0xFF) {
             ++stuck;
         }
         side.board.set_stuck_cell(stuck);
     },
     write_windows, true},
    {"write that fails at a 0xFF byte whose cell reads 7F",
     [](Side& side) {
         side.image = testing::erased_and_varied(side.board.chip_size());
         std::int32_t a = middle_of_last_boundary(side.board.chip());
         while (side.image[static_cast<std::size_t>(a)] != 0xFF) {
             ++a;
         }
         side.board.set_chip_byte(a, 0x7F);
     },
     write_windows, true},
};

struct Variant {
    const char* name;
    bool skip_erased_bytes;
};

TEST(ProtocolEquivalence, ChipSeesTheSamePinsAtEveryReadAndPulse) {
    const Variant variants[] = {{"copy of the board only", false}, {"both shortcuts", true}};
    for (const Variant& variant : variants) {
        for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
            for (const ChipType chip : all_chip_types) {
                for (const Scenario& s : scenarios) {
                    if (!variant.skip_erased_bytes && !s.pulses) {
                        continue; // the 0xFF rule cannot matter without pulses
                    }
                    SCOPED_TRACE(std::string(variant.name) + ", " +
                                 (mode == BoardMode::unidirectional ? "uni" : "bi") + ", " +
                                 std::string(chip_name(chip)) + ": " + s.name);
                    Side exact(mode, chip, Protocol::exact);
                    Side fast(mode, chip, Protocol::fast);
                    fast.programmer.skip_erased_bytes = variant.skip_erased_bytes;
                    std::string outcomes[2];
                    int i = 0;
                    for (Side* side : {&exact, &fast}) {
                        s.prepare(*side);
                        side->events.clear();
                        side->states.clear();
                        side->board.reset_counters();
                        outcomes[i++] = s.run(*side);
                    }
                    const std::vector<PinSnapshot> expected =
                        variant.skip_erased_bytes ? without_erased_pulses(exact.events)
                                                  : exact.events;
                    ASSERT_FALSE(expected.empty());
                    EXPECT_EQ(first_difference(expected, fast.events), "");
                    // Beyond the pins, the board's registers and latches at
                    // every read, status read and pulse.
                    EXPECT_EQ(first_difference(variant.skip_erased_bytes
                                                   ? without_erased_pulses(exact.states)
                                                   : exact.states,
                                               fast.states),
                              "");
                    EXPECT_EQ(outcomes[1], outcomes[0]);
                    EXPECT_EQ(fast.image, exact.image);
                    for (std::int32_t a = 0; a < exact.board.chip_size(); ++a) {
                        if (fast.board.chip_byte(a) != exact.board.chip_byte(a)) {
                            ADD_FAILURE() << "chips differ at " << a;
                            break;
                        }
                    }
                    EXPECT_EQ(exact.board.protocol_violations(), 0u);
                    EXPECT_EQ(fast.board.protocol_violations(), 0u);
                    // The shortcut made a difference where it can.
                    EXPECT_LT(fast.board.port_accesses(), exact.board.port_accesses());
                }
            }
        }
    }
}

} // namespace
} // namespace tarvello
