// Register and latch writes: the exact bytes the board relies on.
#include "protocol/programmer.h"
#include "tests/protocol/recording_port.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarvello {
namespace {

using test::accesses;
using test::RecordingPort;

// Pins the port traffic of the smallest wiring operations, byte by byte and in order. Each table
// row runs one operation on a fresh Programmer over a RecordingPort, and the recorded log must
// equal the row's script, where D is a write to the data register and C one to the control
// register. A separate test covers status reads, checking both the masked result and the log.
struct SequenceCase {
    const char* name;
    std::function<void(Programmer&)> call;
    const char* bytes;
};

class PrimitiveSequence : public ::testing::TestWithParam<SequenceCase> {};

// The whole log is compared, so an access made while constructing the Programmer would fail the
// row too. No board mode is set, because the rows ask for their wiring directly.
TEST_P(PrimitiveSequence, WritesExactlyTheBoardBytes) {
    RecordingPort port;
    Programmer p(port, Protocol::exact);
    GetParam().call(p);
    EXPECT_EQ(port.log, accesses(GetParam().bytes));
}

// Control nibbles go out XORed with 0x0B. For load_register(3, 8) the first is 4 + 3 = 7, sent as
// 0C, then 8, sent as 03; setting bits uses 8 + register and clearing 12 + register. Registers 4-7
// send the number less 4, so 5 gives 4 + 1, sent as 0E. A latch write sends value, then value + 8:
// for 8 that is 03, then 0x10 ^ 0x0B = 1B. Clocking address latch 1 selects latch 7 and writes 4 +
// 1, then selects it again and writes 4.
INSTANTIATE_TEST_SUITE_P(
    Primitives, PrimitiveSequence,
    ::testing::Values(
        SequenceCase{"load_register_3_8",
                     [](Programmer& p) { p.unidirectional_wiring().load_register(3, 8); },
                     "D 07, C 0C, D 04, C 03, D 05, D 07"},
        SequenceCase{"set_bits_2_8",
                     [](Programmer& p) { p.unidirectional_wiring().set_bits(2, 8); },
                     "D 07, C 01, D 04, C 03, D 05, D 07"},
        SequenceCase{"clear_bits_2_7",
                     [](Programmer& p) { p.unidirectional_wiring().clear_bits(2, 7); },
                     "D 07, C 05, D 04, C 0C, D 05, D 07"},
        // Registers 4-7 use the other select line (D1 low: 0x02).
        SequenceCase{"load_register_5_9",
                     [](Programmer& p) { p.unidirectional_wiring().load_register(5, 9); },
                     "D 07, C 0E, D 02, C 02, D 03, D 07"},
        SequenceCase{"select_latch_4",
                     [](Programmer& p) { p.bidirectional_wiring().select_latch(4); },
                     "C 03, C 07, C 0F"},
        SequenceCase{"select_latch_5",
                     [](Programmer& p) { p.bidirectional_wiring().select_latch(5); },
                     "C 03, C 06, C 0E"},
        SequenceCase{"select_latch_6",
                     [](Programmer& p) { p.bidirectional_wiring().select_latch(6); },
                     "C 03, C 05, C 0D"},
        SequenceCase{"select_latch_7",
                     [](Programmer& p) { p.bidirectional_wiring().select_latch(7); },
                     "C 03, C 04, C 0C"},
        SequenceCase{"write_latch_0",
                     [](Programmer& p) { p.bidirectional_wiring().write_latch(0); }, "C 0B, C 03"},
        SequenceCase{"write_latch_1",
                     [](Programmer& p) { p.bidirectional_wiring().write_latch(1); }, "C 0A, C 02"},
        SequenceCase{"write_latch_2",
                     [](Programmer& p) { p.bidirectional_wiring().write_latch(2); }, "C 09, C 01"},
        SequenceCase{"write_latch_3",
                     [](Programmer& p) { p.bidirectional_wiring().write_latch(3); }, "C 08, C 00"},
        SequenceCase{"write_latch_4",
                     [](Programmer& p) { p.bidirectional_wiring().write_latch(4); }, "C 0F, C 07"},
        SequenceCase{"write_latch_5",
                     [](Programmer& p) { p.bidirectional_wiring().write_latch(5); }, "C 0E, C 06"},
        SequenceCase{"write_latch_6",
                     [](Programmer& p) { p.bidirectional_wiring().write_latch(6); }, "C 0D, C 05"},
        // value + 8, not value | 8: the second byte sets the interrupt-enable bit.
        SequenceCase{"write_latch_8",
                     [](Programmer& p) { p.bidirectional_wiring().write_latch(8); }, "C 03, C 1B"},
        SequenceCase{"clock_address_latch_1",
                     [](Programmer& p) { p.bidirectional_wiring().clock_address_latch(1); },
                     "C 03, C 04, C 0C, C 0E, C 06, C 03, C 04, C 0C, C 0F, C 07"},
        SequenceCase{"clock_address_latch_2",
                     [](Programmer& p) { p.bidirectional_wiring().clock_address_latch(2); },
                     "C 03, C 04, C 0C, C 0D, C 05, C 03, C 04, C 0C, C 0F, C 07"}),
    [](const auto& info) { return std::string(info.param.name); });

// 0xBF and 0x40 are complements: one has every line high but the tested one, the other only the
// tested one.
TEST(ReadStatus, KeepsOnlyTheMaskedBitWhateverTheOtherLinesShow) {
    for (const int raw : {0x00, 0xFF, 0xBF, 0x40, 0x87}) {
        RecordingPort port;
        port.status_answers = {static_cast<std::uint8_t>(raw)};
        Programmer p(port, Protocol::exact);
        // The bit comes back in place, not as 0 or 1: 0xFF gives 0x40 and 0x87 gives 0.
        EXPECT_EQ(p.wiring().read_status(0x40), raw & 0x40) << "status " << raw;
        // One read and nothing else, logged with the raw byte before masking.
        EXPECT_EQ(port.log, std::vector<std::string>{RecordingPort::line('R', 'S', raw)});
    }
}

} // namespace
} // namespace tarvello
