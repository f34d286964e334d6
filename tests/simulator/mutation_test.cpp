// Protocol bugs that would ruin chips on a real board, applied to the
// program's own traffic by a port that rewrites it: the simulated board must
// refuse to program through every one of them, in both wirings and for every
// chip type. This is a test of the board model: a board that let one of them
// program would let the same bug in the protocol pass every other test.
#include "protocol/programmer.h"
#include "simulator/simulated_board.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvello {
namespace {

enum class Mutation {
    none,
    // /PGM raised right after the pulse request, before the wait for the
    // acknowledge. On the 27256 and 27512 the same line is A14, which the
    // protocol leaves alone in a pulse; there the mutation raises it as on
    // the small chips and puts it back when the pulse is over, so that the
    // address changes inside the pulse.
    pgm_raised_early,
    // Output enable low in the pulse (on a 27512 its /OE pin carries Vpp).
    output_enable_low,
    // The acknowledge is not waited for: the first poll sees it.
    no_wait,
    chip_enable_dropped,
    data_changed,
};

const char* mutation_name(Mutation m) {
    switch (m) {
    case Mutation::none:
        return "none";
    case Mutation::pgm_raised_early:
        return "/PGM raised before the acknowledge";
    case Mutation::output_enable_low:
        return "output enable low in the pulse";
    case Mutation::no_wait:
        return "acknowledge not waited for";
    case Mutation::chip_enable_dropped:
        return "chip enable dropped in the pulse";
    case Mutation::data_changed:
        return "data changed in the pulse";
    }
    return "?";
}

// Passes the protocol's traffic to the board, and right after the access
// that starts a pulse adds the mutated protocol's own register or latch
// writes (made by a second programmer with the same line flags), or makes
// the status reads of the pulse show the acknowledge.
class MutatingPort final : public Port {
public:
    MutatingPort(SimulatedBoard& board, Mutation mutation) : board_(board), mutation_(mutation) {
        board_.on_chip_event = [this](const PinSnapshot& pins) {
            if (pins.event == ChipEvent::pulse_start) {
                pulse_started_ = true;
                in_pulse_ = true;
            } else if (pins.event == ChipEvent::pulse_end) {
                in_pulse_ = false;
            }
        };
    }
    ~MutatingPort() override { board_.on_chip_event = nullptr; }
    MutatingPort(const MutatingPort&) = delete;
    MutatingPort& operator=(const MutatingPort&) = delete;

    // The programmer under test, whose line flags the injected writes use.
    const Programmer* programmer = nullptr;

    void write_data(std::uint8_t value) override {
        board_.write_data(value);
        after_access();
    }
    void write_control(std::uint8_t value) override {
        board_.write_control(value);
        after_access();
    }
    std::uint8_t read_data() override { return board_.read_data(); }
    std::uint8_t read_control() override { return board_.read_control(); }
    std::uint8_t read_status() override {
        const bool forced = mutation_ == Mutation::no_wait && board_.pulse_running();
        const std::uint8_t status = board_.read_status();
        after_access();
        return forced ? static_cast<std::uint8_t>(status | 0x40) : status;
    }

private:
    void after_access() {
        Programmer inject(board_);
        inject.board_mode = programmer->board_mode;
        inject.a14_line = programmer->a14_line;
        inject.a15_line = programmer->a15_line;
        inject.chip_type = programmer->chip_type;
        if (restore_a14_line_ && !in_pulse_) {
            restore_a14_line_ = false;
            if (!inject.a14_line)
                inject.drive_line(SocketLine::a14, false);
        }
        if (!pulse_started_)
            return;
        pulse_started_ = false;
        const bool uni = inject.board_mode == BoardMode::unidirectional;
        UnidirectionalWiring& registers = inject.unidirectional_wiring();
        BidirectionalWiring& latches = inject.bidirectional_wiring();
        const bool pgm_on_a14_line = chip_spec(inject.chip_type).a14_line == LineRole::program;
        switch (mutation_) {
        case Mutation::none:
        case Mutation::no_wait:
            break;
        case Mutation::pgm_raised_early:
            inject.drive_line(SocketLine::a14, true);
            restore_a14_line_ = !pgm_on_a14_line;
            break;
        case Mutation::output_enable_low:
            if (uni) {
                registers.clear_bits(2, 14);
            } else {
                latches.select_latch(4);
                latches.write_latch(0);
            }
            break;
        case Mutation::chip_enable_dropped:
            if (uni) {
                registers.set_bits(2, 2);
            } else {
                latches.select_latch(4);
                latches.write_latch(3);
            }
            break;
        case Mutation::data_changed:
            if (uni)
                registers.load_register(0, 0x0);
            else
                board_.write_data(0x00);
            break;
        }
    }

    SimulatedBoard& board_;
    Mutation mutation_;
    bool pulse_started_ = false;
    bool in_pulse_ = false;
    bool restore_a14_line_ = false;
};

TEST(ProtocolMutations, EveryOneFailsTheWriteInEveryModeAndChipType) {
    for (const Mutation mutation :
         {Mutation::none, Mutation::pgm_raised_early, Mutation::output_enable_low,
          Mutation::no_wait, Mutation::chip_enable_dropped, Mutation::data_changed}) {
        for (const BoardMode mode : {BoardMode::unidirectional, BoardMode::bidirectional}) {
            for (const ChipType chip : all_chip_types) {
                SCOPED_TRACE(std::string(mutation_name(mutation)) + ", " +
                             std::string(chip_name(chip)) +
                             (mode == BoardMode::unidirectional ? " uni" : " bi"));
                SimulatedBoard board(mode, chip);
                board.set_max_pulses(3);
                MutatingPort port(board, mutation);
                // The mutations write the board behind the programmer's back,
                // which its copy of the board cannot know of: they are
                // applied to the full sequences.
                Programmer p(port, Protocol::exact);
                port.programmer = &p;
                p.board_mode = p.detect_hardware();
                ASSERT_EQ(p.board_mode, mode);
                p.chip_type = chip;
                p.reset_programmer();
                // A14 low, so that raising that line changes the address of
                // the larger chips.
                p.set_address(0x0123);
                const bool wrote = p.program_byte(0x42);
                if (mutation == Mutation::none) {
                    EXPECT_TRUE(wrote);
                    EXPECT_EQ(board.chip_byte(0x0123), 0x42);
                    EXPECT_EQ(board.protocol_violations(), 0u);
                    continue;
                }
                EXPECT_FALSE(wrote);
                EXPECT_TRUE(board.is_blank()) << "no cell took a bit";
                EXPECT_EQ(board.programming_pulses(), 0u);
                EXPECT_GT(board.protocol_violations(), 0u);
            }
        }
    }
}

// A unidirectional read whose group select is wrong while the strobe is
// low: the chip's byte may still come through the simulated gates, but on a
// board the lines are not the chip's, so the board must count it.
class GroupSelectPort final : public Port {
public:
    GroupSelectPort(SimulatedBoard& board, std::uint8_t strobe_byte)
        : board_(board), strobe_byte_(strobe_byte) {}

    void write_data(std::uint8_t value) override {
        // 0x04 is the strobe falling with the low group selected; after a
        // read command (operation bits 0) it starts a nibble read.
        const std::uint8_t command = (last_control_ ^ 0x0B) & 0x0F;
        board_.write_data(value == 0x04 && (command & 0x0C) == 0 ? strobe_byte_ : value);
    }
    void write_control(std::uint8_t value) override {
        last_control_ = value;
        board_.write_control(value);
    }
    std::uint8_t read_data() override { return board_.read_data(); }
    std::uint8_t read_control() override { return board_.read_control(); }
    std::uint8_t read_status() override { return board_.read_status(); }

private:
    SimulatedBoard& board_;
    std::uint8_t strobe_byte_;
    std::uint8_t last_control_ = 0;
};

TEST(ProtocolMutations, AReadWithTheWrongRegisterGroupSelectedIsAViolation) {
    struct Case {
        const char* name;
        std::uint8_t strobe_byte;
        bool violation;
    };
    for (const Case& c : {Case{"low group", 0x04, false}, Case{"both groups", 0x00, true},
                          Case{"no group", 0x06, true}}) {
        SCOPED_TRACE(c.name);
        SimulatedBoard board(BoardMode::unidirectional, ChipType::eprom_2764);
        board.set_chip_byte(0x0123, 0x5A);
        GroupSelectPort port(board, c.strobe_byte);
        Programmer p(port);
        p.board_mode = BoardMode::unidirectional;
        p.chip_type = ChipType::eprom_2764;
        p.reset_programmer();
        p.set_address(0x0123);
        const std::uint8_t read = p.read_byte();
        if (!c.violation) {
            EXPECT_EQ(read, 0x5A);
        }
        EXPECT_EQ(board.protocol_violations() > 0, c.violation);
    }
}

} // namespace
} // namespace tarvello
