#include "protocol/reset_sequence.h"

#include "protocol/programmer.h"

namespace tarvello {

namespace {

// Takes down the writes a Programmer gives, and answers reads as a board
// at rest would (all lines high): the reset writes only, so reads are
// neither needed nor kept.
class RecordingPort final : public Port {
public:
    explicit RecordingPort(ResetSequence& into) : into_(into) {}
    void write_data(std::uint8_t value) override { add(ResetSequence::Register::data, value); }
    void write_control(std::uint8_t value) override {
        add(ResetSequence::Register::control, value);
    }
    std::uint8_t read_data() override { return 0xFF; }
    std::uint8_t read_status() override { return 0xFF; }
    std::uint8_t read_control() override { return 0xFF; }
    bool overflowed = false;

private:
    void add(ResetSequence::Register reg, std::uint8_t value) {
        if (into_.count == ResetSequence::capacity) {
            overflowed = true;
            return;
        }
        into_.writes[into_.count++] = {reg, value};
    }
    ResetSequence& into_;
};

} // namespace

ResetSequence reset_sequence(BoardMode mode, ChipType chip) {
    ResetSequence sequence;
    RecordingPort port(sequence);
    Programmer programmer(port, Protocol::exact);
    programmer.board_mode = mode;
    programmer.chip_type = chip;
    programmer.reset_programmer();
    if (port.overflowed) {
        // A cut table would leave the board half reset; better none, and
        // the capacity is far above what either wiring writes.
        sequence.count = 0;
    }
    return sequence;
}

void ResetSequence::write_to(Port& port) const {
    port.forget_cached_state();
    for (std::size_t i = 0; i < count; ++i) {
        if (writes[i].reg == Register::data) {
            port.write_data(writes[i].value);
        } else {
            port.write_control(writes[i].value);
        }
    }
}

std::size_t ResetSequence::trace_text(char* out, std::size_t size) const {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::size_t used = 0;
    for (std::size_t i = 0; i < count && used + trace_line_size <= size; ++i) {
        const std::uint8_t v = writes[i].value;
        const char line[trace_line_size] = {
            'W',           ' ', writes[i].reg == Register::data ? 'D' : 'C', ' ', hex[v >> 4],
            hex[v & 0x0F], '\n'};
        for (const char c : line) {
            out[used++] = c;
        }
    }
    return used;
}

} // namespace tarvello
