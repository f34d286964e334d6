#include "operations/chip_session.h"

#include "operations/board_guard.h"
#include "operations/crash_reset.h"
#include "protocol/reset_sequence.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tarvello {

namespace {

// Stands in for a port that could not be opened. The session never probes
// it (the detection says "no board" at once) and no command runs on it; it
// reads as a floating bus if it ever were touched.
class AbsentPort final : public Port {
public:
    void write_data(std::uint8_t) override {}
    void write_control(std::uint8_t) override {}
    std::uint8_t read_data() override { return 0xFF; }
    std::uint8_t read_status() override { return 0xFF; }
    std::uint8_t read_control() override { return 0xFF; }
};

// The request's bytes, in chip order. A range the front end's checks would
// have refused reads no byte outside the image: what lies past the lane is
// 0xFF, as an erased cell.
std::vector<std::uint8_t> requested_bytes(const ImageRequest& request) {
    std::vector<std::uint8_t> lane =
        lane_bytes(request.image, request.image_size, request.interleave);
    const auto from = static_cast<std::size_t>(std::max(request.data_start, 0));
    const auto count = static_cast<std::size_t>(std::max(request.count, 0));
    lane.resize(std::max(lane.size(), from + count), 0xFF);
    return {lane.begin() + static_cast<std::ptrdiff_t>(from),
            lane.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

Port& port_of(OpenedPort& opened, std::unique_ptr<Port>& absent) {
    if (opened.port) {
        return *opened.port;
    }
    absent = std::make_unique<AbsentPort>();
    return *absent;
}

} // namespace

ChipSession::ChipSession(OpenedPort opened)
    : opened_(std::move(opened)), programmer_(port_of(opened_, absent_port_), opened_.protocol) {
    detection_.problem = opened_.error;
}

ChipSession::~ChipSession() {
    disarm_crash_reset();
}

const BoardDetection& ChipSession::detect() {
    detection_ = detect_board(programmer_, opened_);
    // From here on a crash resets the board found. Someone debugging "NO
    // HARDWARE!" reads the detection's traffic while the program runs.
    arm_crash_reset(opened_.board_port, opened_.trace_fd,
                    reset_sequence(programmer_.board_mode, programmer_.chip_type));
    flush_trace();
    return detection_;
}

void ChipSession::flush_trace() {
    if (opened_.flush_trace) {
        opened_.flush_trace();
    }
}

template <typename Result, typename Loop>
ChipOutcome ChipSession::run(bool writes, std::int32_t first, std::int32_t count,
                             LoopDisplay& display, Loop loop) {
    programmer_.clear_port_error();
    // The chip type may have changed since the last command: the reset a
    // crash or the guard gives is the one for the board as it is now.
    const ResetSequence reset = reset_sequence(programmer_.board_mode, programmer_.chip_type);
    arm_crash_reset(opened_.board_port, opened_.trace_fd, reset);
    if (opened_.guard) {
        opened_.guard->busy(reset);
    }
    Result result;
    const BoardRun board = run_on_board(programmer_, writes, [&] {
        display.begin(first, count);
        result = loop();
        display.end();
    });
    if (opened_.guard) {
        opened_.guard->idle();
    }
    ChipOutcome outcome = judge(board, result);
    outcome.chip = programmer_.chip_type;
    outcome.count = count;
    if (opened_.after_operation) {
        outcome.note = opened_.after_operation();
    }
    return outcome;
}

ChipOutcome ChipSession::empty_test(LoopDisplay& display) {
    return run<EmptyTestResult>(false, 0, chip_size(programmer_.chip_type), display,
                                [&] { return tarvello::empty_test(programmer_, display); });
}

ChipOutcome ChipSession::read(std::int32_t start, std::int32_t count, std::uint8_t* dest,
                              LoopDisplay& display, int passes) {
    return run<ReadResult>(false, start, count, display, [&] {
        return read_chip(programmer_, start, count, dest, display, passes);
    });
}

ChipOutcome ChipSession::write(std::int32_t start, std::int32_t count, const std::uint8_t* source,
                               LoopDisplay& display) {
    return run<WriteResult>(true, start, count, display,
                            [&] { return write_chip(programmer_, start, count, source, display); });
}

ChipOutcome ChipSession::compare(std::int32_t start, std::int32_t count, const std::uint8_t* source,
                                 LoopDisplay& display) {
    return run<CompareResult>(false, start, count, display, [&] {
        return compare_chip(programmer_, start, count, source, display);
    });
}

ChipOutcome ChipSession::write(const ImageRequest& request, LoopDisplay& display) {
    const std::vector<std::uint8_t> bytes = requested_bytes(request);
    return write(request.chip_start, request.count, bytes.data(), display);
}

ChipOutcome ChipSession::compare(const ImageRequest& request, LoopDisplay& display) {
    const std::vector<std::uint8_t> bytes = requested_bytes(request);
    return compare(request.chip_start, request.count, bytes.data(), display);
}

std::string ChipSession::finish() {
    if (finished_) {
        return {};
    }
    finished_ = true;
    return opened_.finish ? opened_.finish() : std::string();
}

} // namespace tarvello
