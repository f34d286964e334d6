// The fast protocol's two shortcuts: writes of a value the board already
// holds are left out, and a byte that is to stay 0xFF gets no pulse. And the
// places where the programmer must stop trusting its copy of the board.
#include "operations/chip_operations.h"
#include "protocol/programmer.h"
#include "simulator/simulated_board.h"
#include "tests/protocol/recording_port.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

namespace tarvello {
namespace {

using test::RecordingPort;

// A recording port whose system calls can be made to fail.
class FailingPort : public RecordingPort {
public:
    std::string failure;
    std::string error() const override { return failure; }
};

void as_board(Programmer& p, bool uni, ChipType chip) {
    p.board_mode = uni ? BoardMode::unidirectional : BoardMode::bidirectional;
    p.chip_type = chip;
}

struct StepCase {
    const char* name;
    bool uni;
    std::int32_t from;
    std::int32_t to;
    const char* traffic; // of set_address(to) right after set_address(from)
};

// Only the parts of the address that changed go out, and the type-dependent
// lines only when their level changes.
TEST(FastProtocol, SetAddressWritesOnlyWhatChanged) {
    const StepCase cases[] = {
        {"bi low byte", false, 0x1233, 0x1234,
         "D 34, C 03, C 04, C 0C, C 0E, C 06, C 03, C 04, C 0C, C 0F, C 07"},
        {"bi high byte", false, 0x12FF, 0x13FF,
         "D 13, C 03, C 04, C 0C, C 0D, C 05, C 03, C 04, C 0C, C 0F, C 07"},
        // A14 rises: latch 5 takes 1 (A15 still low), then the high byte.
        {"bi across A14", false, 0x3FFF, 0x4000,
         "C 03, C 06, C 0E, C 0A, C 02, "
         "D 00, C 03, C 04, C 0C, C 0E, C 06, C 03, C 04, C 0C, C 0F, C 07, "
         "D 40, C 03, C 04, C 0C, C 0D, C 05, C 03, C 04, C 0C, C 0F, C 07"},
        {"bi same address", false, 0x8000, 0x8000, ""},
        {"uni low nibble", true, 0x1233, 0x1234, "D 07, C 0F, D 02, C 0F, D 03, D 07"},
        // A14 falls (clear bits to 11 in register 2), A15 rises (set bits 8),
        // and of registers 4 to 7 only 7 changes, from 7 to 8.
        {"uni across A15", true, 0x7000, 0x8000,
         "D 07, C 05, D 04, C 00, D 05, D 07, "
         "D 07, C 01, D 04, C 03, D 05, D 07, "
         "D 07, C 0C, D 02, C 03, D 03, D 07"},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPort port;
        Programmer p(port);
        as_board(p, c.uni, ChipType::eprom_27512);
        p.reset_programmer();
        p.set_address(c.from);
        port.log.clear();
        p.set_address(c.to);
        EXPECT_EQ(port.log, test::accesses(c.traffic));
    }
}

// The traffic of set_address from a programmer that knows nothing of the
// board yet, in the same state otherwise.
std::vector<std::string> unknowing_set_address(const Programmer& like, std::int32_t address) {
    RecordingPort port;
    Programmer fresh(port);
    fresh.board_mode = like.board_mode;
    fresh.chip_type = like.chip_type;
    fresh.a14_line = like.a14_line;
    fresh.a15_line = like.a15_line;
    fresh.set_address(address);
    return port.log;
}

struct ForgetCase {
    const char* name;
    std::function<void(Programmer&, FailingPort&)> between;
};

// After each of these the programmer cannot know what the board holds, so
// the next address goes out as if nothing had been written before; without
// them the same address again would give no traffic at all.
TEST(FastProtocol, CopyIsDroppedWhereTheBoardStateIsNotKnown) {
    const ForgetCase cases[] = {
        {"forget_board_state (the start of every chip loop)",
         [](Programmer& p, FailingPort&) { p.forget_board_state(); }},
        {"a port error", [](Programmer&, FailingPort& port) { port.failure = "EIO"; }},
        {"the other wiring",
         [](Programmer& p, FailingPort&) {
             as_board(p, p.board_mode != BoardMode::unidirectional, p.chip_type);
         }},
        // Each wiring keeps a copy of its own storage; the one left behind
        // must not come back in use when the mode returns to it.
        {"the other wiring and back",
         [](Programmer& p, FailingPort&) {
             const bool uni = p.board_mode == BoardMode::unidirectional;
             as_board(p, !uni, p.chip_type);
             p.set_address(0x1111);
             as_board(p, uni, p.chip_type);
         }},
        {"a new detection result",
         [](Programmer& p, FailingPort&) { p.board_mode = BoardMode::wrong_hardware; }},
        {"a detection", [](Programmer& p, FailingPort&) { p.detect_hardware(); }},
    };
    for (const bool uni : {true, false}) {
        for (const ForgetCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (uni ? ", unidirectional" : ", bidirectional"));
            FailingPort port;
            Programmer p(port);
            as_board(p, uni, ChipType::eprom_27512);
            p.reset_programmer();
            p.set_address(0x9234);
            c.between(p, port);
            port.log.clear();
            p.set_address(0x9234);
            EXPECT_EQ(port.log, unknowing_set_address(p, 0x9234));
        }
    }
}

// Latch loads other than those of latch 5, and the value latch 5 ends with.
std::vector<test::LatchLoad> loads_but_latch5(const std::vector<std::string>& log) {
    std::vector<test::LatchLoad> out;
    test::LatchLoad last5{5, -1};
    for (const auto& load : test::latch_loads(log)) {
        if (load.latch == 5) {
            last5 = load;
        } else {
            out.push_back(load);
        }
    }
    out.push_back(last5);
    return out;
}

// The detection probes an unknown board and the reset brings one to idle:
// both give the full traffic whatever the copy held before, also when the
// copy says the board already holds the reset's address 0. Only the reset's
// repeats of latch 5 (its own write, then set_address(0)) may go.
TEST(FastProtocol, DetectionAndResetGiveTheFullTraffic) {
    for (const bool uni : {true, false}) {
        for (const ChipType chip : all_chip_types) {
            for (const std::int32_t before : {0x0000, 0xC123}) {
                SCOPED_TRACE(std::string(chip_name(chip)) + (uni ? " uni" : " bi") + ", copy at " +
                             std::to_string(before));
                RecordingPort fast_port;
                RecordingPort exact_port;
                Programmer fast(fast_port);
                Programmer exact(exact_port, Protocol::exact);
                std::vector<std::string> detection[2];
                std::vector<std::string> reset[2];
                int i = 0;
                for (RecordingPort* port : {&fast_port, &exact_port}) {
                    Programmer& p = i == 0 ? fast : exact;
                    port->status_answers = uni ? std::deque<std::uint8_t>{0x00, 0x08}
                                               : std::deque<std::uint8_t>{0x00, 0x00, 0x00, 0x10};
                    p.chip_type = chip;
                    p.board_mode = p.detect_hardware();
                    detection[i] = port->log;
                    p.set_address(before);
                    port->log.clear();
                    p.reset_programmer();
                    reset[i] = port->log;
                    ++i;
                }
                EXPECT_EQ(fast.board_mode,
                          uni ? BoardMode::unidirectional : BoardMode::bidirectional);
                EXPECT_EQ(detection[0], detection[1]);
                if (uni) {
                    EXPECT_EQ(reset[0], reset[1]);
                } else {
                    EXPECT_EQ(loads_but_latch5(reset[0]), loads_but_latch5(reset[1]));
                }
            }
        }
    }
}

struct CommandCase {
    const char* name;
    std::function<void(Programmer&, std::int32_t)> run;
};

// The board may have been switched off or replugged between two commands,
// and then holds nothing the copy says. So a chip command's first address
// goes out whole, even when the copy holds exactly that address.
TEST(FastProtocol, ChipCommandStartsWithTheWholeAddress) {
    static const std::uint8_t erased[1] = {0xFF};
    const CommandCase cases[] = {
        {"read",
         [](Programmer& p, std::int32_t a) {
             NullProgress progress;
             std::uint8_t byte = 0;
             read_chip(p, a, 1, &byte, progress);
         }},
        {"compare",
         [](Programmer& p, std::int32_t a) {
             NullProgress progress;
             compare_chip(p, a, 1, erased, progress);
         }},
        {"write",
         [](Programmer& p, std::int32_t a) {
             NullProgress progress;
             write_chip(p, a, 1, erased, progress);
         }},
    };
    constexpr std::int32_t address = 0x9234;
    for (const bool uni : {true, false}) {
        for (const CommandCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (uni ? ", unidirectional" : ", bidirectional"));
            RecordingPort port;
            Programmer p(port);
            as_board(p, uni, ChipType::eprom_27512);
            p.reset_programmer();
            p.set_address(address);
            const std::vector<std::string> whole = unknowing_set_address(p, address);
            port.log.clear();
            c.run(p, address);
            ASSERT_GE(port.log.size(), whole.size());
            EXPECT_EQ(std::vector<std::string>(port.log.begin(),
                                               port.log.begin() +
                                                   static_cast<std::ptrdiff_t>(whole.size())),
                      whole);
        }
    }
}

struct ErasedByteCase {
    const char* name;
    std::uint8_t cell;
    bool taken;
    std::uint64_t exact_pulses; // what the full sequence gives, for comparison
};

// A target byte of 0xFF is read, not pulsed: an erased cell is done, any
// other is a write error at once, as no pulse can raise a bit.
TEST(FastProtocol, ErasedTargetIsReadNotPulsed) {
    const ErasedByteCase cases[] = {
        {"erased cell", 0xFF, true, 3},
        {"cell reads 7F", 0x7F, false, 1},
    };
    constexpr std::int32_t address = 0x4321;
    for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
        for (const ErasedByteCase& c : cases) {
            for (const Protocol protocol : {Protocol::fast, Protocol::exact}) {
                const bool fast = protocol == Protocol::fast;
                SCOPED_TRACE(std::string(c.name) +
                             (mode == BoardMode::unidirectional ? ", uni" : ", bi") +
                             (fast ? ", fast" : ", exact"));
                SimulatedBoard board(mode, ChipType::eprom_27512);
                board.set_chip_byte(address, c.cell);
                Programmer p(board, protocol);
                as_board(p, mode == BoardMode::unidirectional, ChipType::eprom_27512);
                p.reset_programmer();
                p.set_address(address);
                EXPECT_EQ(p.program_byte(0xFF), c.taken);
                EXPECT_EQ(board.pulse_requests(), fast ? 0 : c.exact_pulses);
                EXPECT_EQ(board.chip_byte(address), c.cell);
            }
        }
    }
}

// Every other byte is programmed as before, 0xFE (one bit) included.
TEST(FastProtocol, OtherBytesArePulsedAsBefore) {
    for (const int value : {0x00, 0x7F, 0xFE}) {
        SimulatedBoard board(BoardMode::bidirectional, ChipType::eprom_2764);
        board.set_max_pulses(1);
        Programmer p(board);
        as_board(p, false, ChipType::eprom_2764);
        p.reset_programmer();
        p.set_address(0x100);
        EXPECT_TRUE(p.program_byte(static_cast<std::uint8_t>(value))) << value;
        EXPECT_EQ(board.pulse_requests(), 3u) << value;
        EXPECT_EQ(board.chip_byte(0x100), value);
    }
}

} // namespace
} // namespace tarvello
