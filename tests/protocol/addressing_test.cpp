// set_address and reset_programmer as the chip in the socket sees them: the
// two type-dependent lines (pin 27 and pin 1), the address the board puts
// out, /CE, /OE and the programming voltage, on both wirings, exact and fast.
// Which writes get there, in which order, the trace digests pin.
#include "protocol/programmer.h"
#include "simulator/simulated_board.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tarvello {
namespace {

constexpr BoardMode wirings[] = {BoardMode::unidirectional, BoardMode::bidirectional};
constexpr Protocol protocols[] = {Protocol::exact, Protocol::fast};

std::string context(BoardMode mode, ChipType chip, Protocol protocol) {
    return std::string(chip_name(chip)) +
           (mode == BoardMode::unidirectional ? " unidirectional" : " bidirectional") +
           (protocol == Protocol::exact ? " exact" : " fast");
}

std::string hex(std::int32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

// A board with the chip, its programmer set up as after detection, and the
// board's storage as the simulated board starts: all zero, so /CE and /OE
// are low and both lines low until the programmer gives them a level.
struct Rig {
    Rig(BoardMode mode, ChipType chip, Protocol protocol) : board(mode, chip), programmer(board) {
        programmer.set_protocol(protocol);
        programmer.board_mode = mode;
        programmer.chip_type = chip;
    }
    SimulatedBoard board;
    Programmer programmer;
};

// Between commands the chip is deselected with its outputs off, and no
// programming voltage is anywhere.
void expect_chip_idle(const PinSnapshot& pins) {
    EXPECT_FALSE(pins.chip_enable_low);
    EXPECT_FALSE(pins.output_enable_low);
    EXPECT_FALSE(pins.vpp_pin1);
    EXPECT_FALSE(pins.vpp_pin22);
    EXPECT_FALSE(pins.pulse_request);
}

struct AddressPins {
    std::int32_t address;
    bool pin27_high;
    bool pin1_high;
    std::int32_t cell;
};

struct AddressWalk {
    ChipType chip;
    // Taken in order on one programmer, so that the fast protocol's copy of
    // the lines is carried from one address to the next.
    std::vector<AddressPins> steps;
};

TEST(SetAddress, GivesTheChipItsLinesAndTheBoardTheWholeAddress) {
    const AddressWalk walks[] = {
        // /PGM and Vpp: both held high, whatever the address.
        {ChipType::eprom_2764, {{0x1234, true, true, 0x1234}, {0x1FFF, true, true, 0x1FFF}}},
        {ChipType::eprom_27128, {{0x3FFF, true, true, 0x3FFF}, {0x2A5C, true, true, 0x2A5C}}},
        // Pin 27 is A14; pin 1 stays at Vpp's logic high.
        {ChipType::eprom_27256,
         {{0x3FFF, false, true, 0x3FFF},
          {0x4000, true, true, 0x4000},
          {0x7A5C, true, true, 0x7A5C},
          {0x0001, false, true, 0x0001}}},
        // Pin 27 is A14 and pin 1 A15, every combination and back.
        {ChipType::eprom_27512,
         {{0xBFFF, false, true, 0xBFFF},
          {0xC000, true, true, 0xC000},
          {0x8000, false, true, 0x8000},
          {0x4000, true, false, 0x4000},
          {0x0000, false, false, 0x0000},
          {0xE5A3, true, true, 0xE5A3}}},
    };
    for (const BoardMode mode : wirings) {
        for (const Protocol protocol : protocols) {
            for (const AddressWalk& walk : walks) {
                SCOPED_TRACE(context(mode, walk.chip, protocol));
                Rig rig(mode, walk.chip, protocol);
                rig.programmer.reset_programmer();
                for (const AddressPins& step : walk.steps) {
                    SCOPED_TRACE(hex(step.address));
                    rig.programmer.set_address(step.address);
                    const PinSnapshot pins = rig.board.pins();
                    EXPECT_EQ(pins.address, step.address) << "all 16 bits, each where it belongs";
                    EXPECT_EQ(pins.pin27_high, step.pin27_high);
                    EXPECT_EQ(pins.pin1_high, step.pin1_high);
                    EXPECT_EQ(pins.cell, step.cell);
                    expect_chip_idle(pins);
                }
                EXPECT_EQ(rig.board.protocol_violations(), 0u);
            }
        }
    }
}

struct ResetPins {
    BoardMode mode;
    ChipType chip;
    bool pin27_high;
    bool pin1_high;
    std::int32_t cell;
};

// The unidirectional reset loads every register, register 2 with all bits
// high: both lines high on every chip, so a larger chip sits at a high cell
// until the first address. The bidirectional one gives latch 5 the row's
// reset levels and then sets address 0, which leaves the lines as address 0
// has them.
TEST(ResetProgrammer, LeavesTheChipIdleAtAddressZeroFromAnyState) {
    const ResetPins cases[] = {
        {BoardMode::unidirectional, ChipType::eprom_2764, true, true, 0x0000},
        {BoardMode::unidirectional, ChipType::eprom_27128, true, true, 0x0000},
        {BoardMode::unidirectional, ChipType::eprom_27256, true, true, 0x4000},
        {BoardMode::unidirectional, ChipType::eprom_27512, true, true, 0xC000},
        {BoardMode::bidirectional, ChipType::eprom_2764, true, true, 0x0000},
        {BoardMode::bidirectional, ChipType::eprom_27128, true, true, 0x0000},
        {BoardMode::bidirectional, ChipType::eprom_27256, false, true, 0x0000},
        {BoardMode::bidirectional, ChipType::eprom_27512, false, false, 0x0000},
    };
    for (const Protocol protocol : protocols) {
        for (const ResetPins& c : cases) {
            SCOPED_TRACE(context(c.mode, c.chip, protocol));
            // From the board's power-on state, from one a chip loop left at
            // a high address with the chip enabled for a read, and from one
            // a program that ended mid-pulse left: the pulse request and both
            // programming voltages on. The reset is what turns them off.
            enum class Start { power_on, used, pulse_on };
            for (const Start start : {Start::power_on, Start::used, Start::pulse_on}) {
                Rig rig(c.mode, c.chip, protocol);
                if (start != Start::power_on) {
                    rig.programmer.reset_programmer();
                    rig.programmer.set_address(chip_size(c.chip) - 1);
                    rig.programmer.read_byte();
                    if (c.mode == BoardMode::unidirectional) {
                        rig.programmer.unidirectional_wiring().clear_bits(2, 12);
                    } else {
                        rig.programmer.bidirectional_wiring().load_latch(4, 0);
                    }
                }
                if (start == Start::pulse_on) {
                    if (c.mode == BoardMode::unidirectional) {
                        rig.programmer.unidirectional_wiring().load_register(3, 8 + 7);
                    } else {
                        rig.programmer.bidirectional_wiring().load_latch(6, 7);
                    }
                    ASSERT_TRUE(rig.board.pins().pulse_request);
                }
                rig.programmer.reset_programmer();
                const PinSnapshot pins = rig.board.pins();
                SCOPED_TRACE(static_cast<int>(start));
                EXPECT_EQ(pins.address, 0);
                EXPECT_EQ(pins.pin27_high, c.pin27_high);
                EXPECT_EQ(pins.pin1_high, c.pin1_high);
                EXPECT_EQ(pins.cell, c.cell);
                expect_chip_idle(pins);
                // A pulse in a wrong state, cut short by the reset, is the
                // board's complaint about the state it was left in.
                if (start != Start::pulse_on) {
                    EXPECT_EQ(rig.board.protocol_violations(), 0u);
                }
            }
        }
    }
}

TEST(ResetProgrammer, DoesNothingWithoutAUsableBoard) {
    for (const BoardMode mode : {BoardMode::none, BoardMode::wrong_hardware}) {
        SimulatedBoard board(BoardMode::bidirectional, ChipType::eprom_27512);
        Programmer p(board, Protocol::exact);
        p.board_mode = mode;
        p.reset_programmer();
        EXPECT_EQ(board.port_accesses(), 0u);
    }
}

} // namespace
} // namespace tarvello
