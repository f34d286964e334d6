// A write of a whole 2764 on the simulated board, kept in the chip image
// given, for a test to kill in the middle. Every pulse that programs a cell
// is told on standard output as it happens, three bytes: the address, low
// byte first, and what the cell holds after the pulse.
//
//   killed_write_child IMAGE uni|bi
#include "operations/chip_session.h"
#include "simulator/simulated_board.h"
#include "tests/test_pattern.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

class NoDisplay final : public tarvello::LoopDisplay {
public:
    void begin(std::int32_t, std::int32_t) override {}
    void end() override {}
    void report(std::int32_t) override {}
};

} // namespace

int main(int argc, char** argv) {
    using namespace tarvello;
    if (argc != 3) {
        std::fputs("usage: killed_write_child IMAGE uni|bi\n", stderr);
        return 2;
    }
    BackendOptions options;
    options.kind = BackendOptions::Kind::simulated;
    options.sim_chip = ChipType::eprom_2764;
    options.sim_unidirectional = std::string(argv[2]) == "uni";
    options.sim_image = argv[1];
    ChipSession session(open_backend(options));
    SimulatedBoard* board = session.port().simulated_board;
    if (board == nullptr) {
        std::fprintf(stderr, "%s\n", session.port().error.c_str());
        return 2;
    }
    // Long pulses, so that a write of 8 KB lasts long enough to be killed
    // anywhere in it.
    board->pulse_timing = {PulseTiming::Unit::status_reads, 400};
    board->on_chip_event = [board](const PinSnapshot& pins) {
        if (pins.event != ChipEvent::pulse_end || !pins.programmed) {
            return;
        }
        const unsigned char told[3] = {static_cast<unsigned char>(pins.cell & 0xFF),
                                       static_cast<unsigned char>(pins.cell >> 8),
                                       board->chip_byte(pins.cell)};
        // One write, so the three bytes reach the pipe together or not at all.
        if (::write(STDOUT_FILENO, told, sizeof told) != static_cast<ssize_t>(sizeof told)) {
            ::_exit(3);
        }
    };
    session.detect();
    session.programmer().chip_type = ChipType::eprom_2764;
    const auto image = testing::pattern(8192, 77);
    NoDisplay display;
    session.write(0, 8192, image.data(), display);
    return 0;
}
