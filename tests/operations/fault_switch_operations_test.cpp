// Each fault switch of the simulated board, opened as the command line
// opens it, against each chip operation: the words the user reads and the
// state the operation leaves (the image as it was, the board idle, the chip
// as the fault allows).
#include "operations/board_detection.h"
#include "operations/chip_messages.h"
#include "operations/chip_operations.h"
#include "operations/port_setup.h"
#include "protocol/programmer.h"
#include "simulator/simulated_board.h"
#include "tests/protocol_check.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tarvello {
namespace {

enum class Operation { empty_test, read, write, compare };

const char* operation_name(Operation op) {
    switch (op) {
    case Operation::empty_test:
        return "empty test";
    case Operation::read:
        return "read";
    case Operation::write:
        return "write";
    case Operation::compare:
        return "compare";
    }
    return "?";
}

// Every operation covers $00F0-$02EF of a 2764, across the faulty cell at
// $0100. The read and the compare find the image on the chip already, the
// empty test and the write a blank chip.
constexpr std::int32_t range_start = 0x00F0;
constexpr std::int32_t range_count = 0x0200;

struct FaultyRun {
    OpenedPort opened;
    SimulatedBoard* board = nullptr;
    Programmer programmer;
    BoardDetection detection;
    std::vector<std::uint8_t> image = testing::pattern(range_count);
    std::vector<std::uint8_t> dest = std::vector<std::uint8_t>(range_count, 0xEE);
    std::string message;

    explicit FaultyRun(OpenedPort opened_port)
        : opened(std::move(opened_port)), board(dynamic_cast<SimulatedBoard*>(opened.port.get())),
          programmer(*opened.port), detection(detect_board(programmer, opened)) {
        programmer.chip_type = ChipType::eprom_2764;
        programmer.reset_programmer();
        // Each look at the clock finds a tenth of a second gone, so a pulse
        // that never ends gives up after ten looks instead of a second.
        auto now = std::make_shared<std::chrono::steady_clock::time_point>();
        programmer.clock = [now] { return *now += std::chrono::milliseconds(100); };
    }

    void run(Operation op) {
        if (op == Operation::read || op == Operation::compare) {
            for (std::int32_t i = 0; i < range_count; ++i)
                board->set_chip_byte(range_start + i, image[static_cast<std::size_t>(i)]);
        }
        NullProgress progress;
        switch (op) {
        case Operation::empty_test:
            message = empty_test_message(empty_test(programmer, progress));
            break;
        case Operation::read:
            message = read_message(
                read_chip(programmer, range_start, range_count, dest.data(), progress));
            break;
        case Operation::write:
            message = write_message(
                write_chip(programmer, range_start, range_count, image.data(), progress));
            break;
        case Operation::compare:
            message = compare_message(
                compare_chip(programmer, range_start, range_count, image.data(), progress));
            break;
        }
        // As the window and the terminal front end do after every loop.
        programmer.reset_programmer();
    }
};

FaultyRun open_with(BoardMode mode, const std::string& fault) {
    BackendOptions options;
    options.kind = BackendOptions::Kind::simulated;
    options.sim_unidirectional = mode == BoardMode::unidirectional;
    options.sim_chip = ChipType::eprom_2764;
    if (!fault.empty()) {
        std::string error;
        const auto parsed = parse_fault_switch(fault, 8192, error);
        EXPECT_TRUE(parsed) << error;
        options.sim_faults.push_back(*parsed);
    }
    return FaultyRun(open_backend(options));
}

// What the chip holds after the operation.
enum class Chip {
    as_before,         // the write left it blank or the others untouched
    written,           // the whole range took the image
    written_up_to_0100 // the bytes before $0100 took the image, the rest is blank
};

struct Case {
    const char* fault;
    Operation op;
    const char* message_start; // the message begins with this
    Chip chip;
    bool violations_expected = false;
};

TEST(FaultSwitches, EachOperationSaysWhatHappenedAndLeavesTheBoardIdle) {
    const std::vector<Case> cases = {
        {"", Operation::empty_test, "Eprom is empty!", Chip::as_before},
        {"", Operation::read, "Read 512 bytes: verified (2 reads agree)", Chip::as_before},
        {"", Operation::write, "Writing successful!", Chip::written},
        {"", Operation::compare, "DATA is equal!", Chip::as_before},
        {"unstable=0x100", Operation::read, "Read 512 bytes, 1 cell unstable: $0100 read $",
         Chip::as_before},
        {"unstable=0x100", Operation::empty_test,
         "Read error!\nThe byte at $0100 does not read the same twice.", Chip::as_before},
        // Read once before the first pulse, the cell holds bits the image
        // needs: nothing is pulsed.
        {"unstable=0x100", Operation::write,
         "The chip is not blank where the image goes: $0100 holds ", Chip::as_before},
        {"unstable=0x100", Operation::compare, "DATA is not equal!\nFirst difference at $0100",
         Chip::as_before},
        {"stuck=0x100", Operation::empty_test, "Eprom is empty!", Chip::as_before},
        {"stuck=0x100", Operation::write, "Write error at $0100: wanted ",
         Chip::written_up_to_0100},
        {"stuck=0x100", Operation::compare, "DATA is equal!", Chip::as_before},
        {"no-ack", Operation::write,
         "Write error at $00F0: the board did not end the programming pulse", Chip::as_before},
        {"no-ack", Operation::compare, "DATA is equal!", Chip::as_before},
        {"slow-ack=50", Operation::write, "Writing successful!", Chip::written},
        {"slow-ack=100000", Operation::write,
         "Write error at $00F0: the board did not end the programming pulse", Chip::as_before},
        // Every pulse seems over at once: the protocol ends it early, the
        // board programs nothing, and the message blames the board.
        {"ack-stuck-high", Operation::write,
         "Write error at $00F0: the board's pulse acknowledge never went low, so no pulse was "
         "given: check the board and its power.",
         Chip::as_before, true},
        {"ack-stuck-high", Operation::empty_test, "Eprom is empty!", Chip::as_before},
        {"unplug-after=3000", Operation::write, "Write error at $", Chip::as_before},
        {"unplug-after=3000", Operation::compare, "DATA is not equal!", Chip::as_before},
    };
    for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.fault) + ", " + operation_name(c.op) +
                         (mode == BoardMode::unidirectional ? ", uni" : ", bi"));
            FaultyRun r = open_with(mode, c.fault);
            ASSERT_EQ(r.detection.usable, mode) << r.detection.problem;
            const auto image_before = r.image;
            r.run(c.op);
            EXPECT_EQ(r.message.substr(0, std::string(c.message_start).size()), c.message_start)
                << r.message;
            EXPECT_EQ(r.image, image_before) << "the image is the user's";
            if (c.op == Operation::read && c.fault[0] == '\0') {
                EXPECT_EQ(r.dest, r.image);
            }
            // Idle: chip off, no programming voltage, no pulse. (A board off
            // the cable keeps what it last latched: no reset reaches it.)
            const PinSnapshot idle = r.board->pins();
            if (!std::string(c.fault).starts_with("unplug")) {
                EXPECT_FALSE(r.board->pulse_running());
                EXPECT_FALSE(idle.chip_enable_low);
                EXPECT_FALSE(idle.vpp_pin1 || idle.vpp_pin22 || idle.pulse_request);
            }
            for (std::int32_t i = 0; i < range_count; ++i) {
                const std::int32_t a = range_start + i;
                const std::uint8_t wanted = r.image[static_cast<std::size_t>(i)];
                const bool read_side = c.op == Operation::read || c.op == Operation::compare;
                std::uint8_t expected = read_side ? wanted : 0xFF;
                if (c.chip == Chip::written || (c.chip == Chip::written_up_to_0100 && a < 0x0100)) {
                    expected = wanted;
                }
                const std::string fault = c.fault;
                if (c.op == Operation::write && (fault.starts_with("unplug") ||
                                                 (fault.starts_with("unstable") && a == 0x100))) {
                    // Bytes that took some pulses before the cable came off,
                    // or a cell that programs but cannot be read back.
                    continue;
                }
                ASSERT_EQ(r.board->chip_byte(a), expected) << hex_address(a);
            }
            if (!c.violations_expected) {
                testing::expect_no_protocol_violations(*r.board, r.programmer.chip_type);
            }
        }
    }
}

// A board whose pulse ends within a single status read or port access shows
// its acknowledge at the first read after every request, just as a line
// stuck high does. Its pulses are real, though: a byte it fails to program
// is still the chip's failure, with the read-back and the pulse count.
TEST(FaultSwitches, AShortButRealPulseStillBlamesTheByte) {
    using Unit = PulseTiming::Unit;
    struct ShortCase {
        const char* what;
        PulseTiming timing;
        const char* fault;
        ChipType selected;
        const char* message_start;
    };
    const char* byte_failure = "Write error at $00F0: wanted ";
    const ShortCase cases[] = {
        {"right type", {Unit::status_reads, 1}, "", ChipType::eprom_2764, "Writing successful!"},
        {"right type", {Unit::port_accesses, 1}, "", ChipType::eprom_2764, "Writing successful!"},
        // The 27512's pulse puts the programming voltage on pin 22, which a
        // 2764 does not take there: no cell changes.
        {"27512 selected", {Unit::status_reads, 1}, "", ChipType::eprom_27512, byte_failure},
        {"27512 selected", {Unit::port_accesses, 1}, "", ChipType::eprom_27512, byte_failure},
        {"stuck cell",
         {Unit::status_reads, 1},
         "stuck=0x100",
         ChipType::eprom_2764,
         "Write error at $0100: wanted $"},
    };
    for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
        for (const ShortCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " +
                         (c.timing.unit == Unit::status_reads ? "status reads" : "accesses") +
                         (mode == BoardMode::unidirectional ? ", uni" : ", bi"));
            FaultyRun r = open_with(mode, c.fault);
            ASSERT_EQ(r.detection.usable, mode) << r.detection.problem;
            r.board->pulse_timing = c.timing;
            r.programmer.chip_type = c.selected;
            r.programmer.reset_programmer();
            r.run(Operation::write);
            EXPECT_EQ(r.message.substr(0, std::string(c.message_start).size()), c.message_start)
                << r.message;
            EXPECT_EQ(r.message.find("acknowledge"), std::string::npos) << r.message;
        }
    }
}

// Faults the start-up probe already finds: the chip commands are not offered
// and the tooltip says why.
TEST(FaultSwitches, ThoseTheProbeFindsKeepTheBoardFromUse) {
    struct ProbeCase {
        const char* fault;
        BoardMode mode;
        BoardMode detected;
        const char* problem;
    };
    const ProbeCase cases[] = {
        {"no-board", BoardMode::bidirectional, BoardMode::none, "No board answers"},
        {"no-board", BoardMode::unidirectional, BoardMode::none, "No board answers"},
        {"unplug-after=0", BoardMode::bidirectional, BoardMode::none, "No board answers"},
        {"data-unreadable", BoardMode::bidirectional, BoardMode::wrong_hardware,
         "cannot read its data lines"},
        {"control-reads-latch", BoardMode::unidirectional, BoardMode::unidirectional,
         "cannot read back its control lines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        FaultyRun r = open_with(c.mode, c.fault);
        EXPECT_EQ(r.detection.detected, c.detected);
        EXPECT_EQ(r.detection.usable, BoardMode::none);
        EXPECT_NE(r.detection.problem.find(c.problem), std::string::npos) << r.detection.problem;
    }
    // The bidirectional protocol never reads the control register.
    FaultyRun r = open_with(BoardMode::bidirectional, "control-reads-latch");
    EXPECT_EQ(r.detection.usable, BoardMode::bidirectional);
}

} // namespace
} // namespace tarvello
