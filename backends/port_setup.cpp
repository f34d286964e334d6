/*
 * Turns the backend options into an opened port with the text and flags that describe it. One of
 * three backends is opened first, then optionally wrapped in a tracing port, and ownership passes
 * to the result as the last step. A failure on the way returns early with the port still null and
 * the reason expected in the error text. The finish callback holds plain pointers into the port,
 * so it has to run while that port is alive.
 */
#include "backends/port_setup.h"

#include "board/simulated_board.h"
#include "programmer/ppdev_port.h"
#include "programmer/raw_io_port.h"
#include "programmer/trace_port.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace tarvello {

namespace {

// The longest result, 0xFFFFFFFF, takes 11 characters with its terminator, so the buffer is large
// enough. 888 gives 0x378.
std::string hex_address(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// Builds the simulated board with its chip. A chip image that exists but
// cannot be loaded is an error: running on would write a blank chip back over
// the user's file at the end.
std::unique_ptr<SimulatedBoard> open_simulated(const BackendOptions& options, OpenedPort& out) {
    const auto chip = chip_type_from_name(std::to_string(options.sim_chip));
    if (!chip) {
        out.error = "simulated chip " + std::to_string(options.sim_chip) +
                    ": must be 2764, 27128, 27256 or 27512";
        return nullptr;
    }
    const BoardMode mode =
        options.sim_unidirectional ? BoardMode::unidirectional : BoardMode::bidirectional;
    auto board = std::make_unique<SimulatedBoard>(mode, *chip);

    std::string image_note = ", blank chip, not kept";
    if (!options.sim_image.empty()) {
        std::error_code ec;
        const bool exists = std::filesystem::exists(options.sim_image, ec);
        // A missing file is no error here: exists is false and ec stays clear. ec is set when the
        // lookup itself fails, for example on a folder that may not be searched.
        if (ec) {
            out.error = options.sim_image + ": " + ec.message();
            return nullptr;
        }
        if (exists) {
            const std::string error = board->load_image(options.sim_image);
            if (!error.empty()) {
                out.error = error;
                return nullptr;
            }
            image_note = ", chip contents from " + options.sim_image;
        } else {
            image_note = ", blank chip, kept in " + options.sim_image;
        }
        // The board's ownership leaves this function with the return value, so the callback keeps
        // a plain pointer and its own copy of the path. It is set for a missing image too, which
        // is how a blank chip gets its file at the end.
        SimulatedBoard* chip_board = board.get();
        const std::string path = options.sim_image;
        out.finish = [chip_board, path] { return chip_board->save_image(path); };
    }
    std::string fault_note;
    for (const FaultSwitch& fault : options.sim_faults) {
        apply_fault_switch(*board, fault);
        // The first fault brings the heading and later ones a comma, so two faults read "; faults
        // switched on: A, B". Without faults the note stays empty.
        fault_note += (fault_note.empty() ? "; faults switched on: " : ", ") + fault_text(fault);
    }
    // Tested after the loop, so that the switches just applied are taken into account.
    if (board->faults.control_reads_latch) {
        // The port's own account, as the ppdev backend gives it without
        // /dev/port: the board cannot be blamed for what the port hides.
        out.control_readable = false;
        out.control_unreadable_reason =
            "the simulated port reads back the control byte last written (fault "
            "control-reads-latch)";
    }
    out.simulated = true;
    // Both notes carry their own leading punctuation, so they are appended directly and an empty
    // fault note leaves no trace.
    out.description = std::string("Simulated board (") +
                      (options.sim_unidirectional ? "unidirectional" : "bidirectional") + "), " +
                      std::string(chip_name(*chip)) + " in the socket" + image_note + fault_note;
    return board;
}

} // namespace

OpenedPort open_backend(const BackendOptions& options) {
    OpenedPort out;
    out.protocol = options.protocol;
    std::unique_ptr<Port> port;

    switch (options.kind) {
    case BackendOptions::Kind::ppdev: {
        auto ppdev = PpdevPort::open(options.device, out.error);
        if (!ppdev) {
            return out;
        }
        out.description = "Parallel port " + options.device;
        // A base of 0 is left out of the description; 0x378 would add " at 0x378".
        if (ppdev->base() != 0) {
            out.description += " at " + hex_address(ppdev->base());
        }
        // These must be read before the move below, which leaves ppdev null.
        out.control_readable = ppdev->control_readable();
        out.control_unreadable_reason = ppdev->control_unreadable_reason();
        port = std::move(ppdev);
        break;
    }
    case BackendOptions::Kind::raw_io: {
        auto raw = RawIoPort::open(options.base, out.error);
        if (!raw) {
            return out;
        }
        out.description = "Parallel port at " + hex_address(options.base) + " (raw port I/O)";
        if (!raw->mode_note().empty()) {
            out.description += "; " + raw->mode_note();
        }
        port = std::move(raw);
        break;
    }
    case BackendOptions::Kind::simulated:
        port = open_simulated(options, out);
        if (!port) {
            return out;
        }
        break;
    }

    if (!options.trace_file.empty()) {
        // The trace port takes over whichever backend was opened, so this step has to follow the
        // switch.
        auto trace = TracePort::open(options.trace_file, std::move(port), out.error);
        if (!trace) {
            // The port went with it; nothing may be written back either.
            out.finish = nullptr;
            out.simulated = false;
            return out;
        }
        // The plain pointer stays usable after trace is moved into port, because the object itself
        // does not move.
        TracePort* tracer = trace.get();
        // The earlier callback is taken out before out.finish is replaced, and called from the new
        // one. It is empty unless a simulated chip has an image file.
        auto inner_finish = std::move(out.finish);
        out.finish = [tracer, inner_finish] {
            // The image is saved first, and the trace is flushed even if that failed. When both
            // fail, the save error is returned and the flush error dropped.
            std::string error = inner_finish ? inner_finish() : std::string();
            if (!tracer->flush() && error.empty()) {
                error = tracer->error();
            }
            return error;
        };
        out.description += "; every port access traced to " + options.trace_file;
        port = std::move(trace);
    }
    if (options.protocol == Protocol::exact) {
        out.description += "; exact protocol: every register and latch for every address, "
                           "every byte pulsed";
    }
    out.port = std::move(port);
    return out;
}

} // namespace tarvello
