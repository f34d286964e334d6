#include "operations/chip_session.h"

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

const BoardDetection& ChipSession::detect() {
    detection_ = detect_board(programmer_, opened_);
    return detection_;
}

template <typename Result, typename Loop>
ChipOutcome ChipSession::run(bool writes, std::int32_t first, std::int32_t count,
                             LoopDisplay& display, Loop loop) {
    programmer_.clear_port_error();
    Result result;
    const BoardRun board = run_on_board(programmer_, writes, [&] {
        display.begin(first, count);
        result = loop();
        display.end();
    });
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
