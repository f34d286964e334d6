#pragma once

#include "operations/board_detection.h"
#include "operations/chip_operations.h"
#include "operations/chip_outcome.h"
#include "operations/interleave.h"
#include "operations/port_setup.h"
#include "protocol/programmer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tarvello {

// A front end's progress display around one chip loop: up before the
// loop's first address, down again before the board is looked at after it,
// so the result comes last on the screen.
class LoopDisplay : public ProgressSink {
public:
    // The loop will handle chip addresses first .. first+count-1.
    virtual void begin(std::int32_t first, std::int32_t count) = 0;
    virtual void end() = 0;
};

// What a write or a compare takes to the chip: `count` bytes of the image's
// lane (every byte, or one chip's of a pair; interleave.h) from `data_start`
// on, to the chip addresses from `chip_start` on. The front ends check the
// range against the lane (lane_size, lane_extent) before they ask.
struct ImageRequest {
    const std::uint8_t* image = nullptr;
    std::int32_t image_size = 0;
    std::int32_t chip_start = 0;
    std::int32_t data_start = 0;
    std::int32_t count = 0;
    Interleave interleave;
};

// The board for one run of a front end: the opened port, the Programmer
// over it, the board detection, and the chip commands run over them
// through run_on_board, each judged into one ChipOutcome. The window and
// tarvello-cli both drive the chip through this one class and only put its
// outcomes into words.
class ChipSession {
public:
    // Takes the port open_backend gave; a null port means it could not be
    // opened: the session then detects nothing and the commands never run.
    explicit ChipSession(OpenedPort opened);
    // A crash after this writes to no port: it goes with the session.
    ~ChipSession();
    ChipSession(const ChipSession&) = delete;
    ChipSession& operator=(const ChipSession&) = delete;

    Programmer& programmer() { return programmer_; }
    const OpenedPort& port() const { return opened_; }

    // Probes the board (not at all when the port could not be opened) and
    // sets the programmer's board mode to the usable one.
    const BoardDetection& detect();
    const BoardDetection& detection() const { return detection_; }

    // Writes out the trace so far (nothing without one); a failure is told
    // with the next command's note or at finish.
    void flush_trace();

    // The chip commands over the chip type set in programmer().chip_type.
    // A port failure left by an earlier command is cleared first: it is not
    // this command's. Each ends with the board reset and the backend's note
    // taken (see OpenedPort::after_operation).
    ChipOutcome empty_test(LoopDisplay& display);
    // Into dest[0 .. count-1], `passes` times over (see read_chip); use
    // them only when completed_on_board(). An unstable_read outcome gives
    // bytes too, the value each unstable cell read most often.
    ChipOutcome read(std::int32_t start, std::int32_t count, std::uint8_t* dest,
                     LoopDisplay& display, int passes = verified_read);
    ChipOutcome write(std::int32_t start, std::int32_t count, const std::uint8_t* source,
                      LoopDisplay& display);
    ChipOutcome compare(std::int32_t start, std::int32_t count, const std::uint8_t* source,
                        LoopDisplay& display);
    // The same over the request's bytes of the image.
    ChipOutcome write(const ImageRequest& request, LoopDisplay& display);
    ChipOutcome compare(const ImageRequest& request, LoopDisplay& display);

    // Releases the port: puts the simulated chip's file on the disk and
    // writes the rest of the trace. Empty on success, else the reason. Runs
    // once; later calls return nothing.
    std::string finish();

private:
    template <typename Result, typename Loop>
    ChipOutcome run(bool writes, std::int32_t first, std::int32_t count, LoopDisplay& display,
                    Loop loop);

    OpenedPort opened_;
    // Stands in when the port could not be opened; never probed or driven.
    std::unique_ptr<Port> absent_port_;
    Programmer programmer_;
    BoardDetection detection_;
    bool finished_ = false;
};

} // namespace tarvello
