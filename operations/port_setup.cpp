#include "operations/port_setup.h"

#include "image/formats/data_file.h"
#include "operations/file_checks.h"
#include "ports/port_value.h"

#include "ports/ppdev_port.h"
#include "ports/raw_io_port.h"
#include "ports/trace_port.h"
#include "simulator/simulated_board.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace tarvello {

namespace {

std::string hex_address(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// Builds the simulated board with its chip. A chip image that cannot be used
// (longer than the chip, in use by another program, not writable) stops the
// start with the file as it was: running on with a blank chip instead would
// lose what the user kept in it.
std::unique_ptr<SimulatedBoard> open_simulated(const BackendOptions& options, OpenedPort& out) {
    // A value that is no row of the chip table (a stray cast) is refused.
    const std::optional<ChipType> chip = chip_spec(options.sim_chip).type == options.sim_chip
                                             ? std::optional(options.sim_chip)
                                             : std::nullopt;
    if (!chip) {
        out.error = "simulated chip " +
                    std::to_string(static_cast<std::int32_t>(options.sim_chip)) + ": must be " +
                    chip_names_text("or");
        return nullptr;
    }
    const BoardMode mode =
        options.sim_unidirectional ? BoardMode::unidirectional : BoardMode::bidirectional;
    std::unique_ptr<SimulatedBoard> board;
    std::string image_note = ", blank chip, not kept";
    if (options.sim_image.empty()) {
        board = std::make_unique<SimulatedBoard>(mode, *chip);
    } else {
        out.error = check_output_file(options.sim_image, "the simulated chip image");
        if (!out.error.empty()) {
            return nullptr;
        }
        // The chip goes to the file at the end of a chain of links, which
        // is made there when it does not exist yet.
        int link_error = 0;
        const std::string file = save_target_path(options.sim_image, link_error);
        if (link_error != 0) {
            out.error = options.sim_image + ": " + std::strerror(link_error);
            return nullptr;
        }
        auto image = ChipImageFile::open(file, options.sim_image, *chip, out.error);
        if (!image) {
            return nullptr;
        }
        image_note = (image->made() ? ", blank chip, kept in " : ", chip contents from ") +
                     options.sim_image;
        board = std::make_unique<SimulatedBoard>(mode, std::move(image));
        // Every programmed byte is in the file already; what is left is to
        // have it on the disk, after an operation that changed the chip and
        // at the end.
        const ChipImageFile* chip_file = board->image();
        const SimulatedBoard* chip_board = board.get();
        auto synced_at = std::make_shared<std::uint64_t>(chip_board->programming_pulses());
        out.after_operation = [chip_board, chip_file, synced_at] {
            if (chip_board->programming_pulses() == *synced_at) {
                return std::string();
            }
            *synced_at = chip_board->programming_pulses();
            return chip_file->sync();
        };
        out.finish = [chip_file] { return chip_file->sync(); };
    }
    std::string fault_note;
    for (const FaultSwitch& fault : options.sim_faults) {
        apply_fault_switch(*board, fault);
        fault_note += (fault_note.empty() ? "; faults switched on: " : ", ") + fault_text(fault);
    }
    if (board->faults.control_reads_latch) {
        // The port's own account, as the ppdev backend gives it without
        // /dev/port: the board cannot be blamed for what the port hides.
        out.control_readable = false;
        out.control_unreadable_reason =
            "the simulated port reads back the control byte last written (fault "
            "control-reads-latch)";
    }
    out.simulated_board = board.get();
    out.simulated = true;
    out.simulated_chip = std::string(chip_name(*chip));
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
    SystemCalls& sys = options.system_calls != nullptr ? *options.system_calls : system_calls();
    // Before the port is claimed: a trace that cannot be used stops the
    // start with the port untouched.
    if (!options.trace_file.empty()) {
        out.error = check_output_file(options.trace_file, "the trace file");
        if (!out.error.empty()) {
            return out;
        }
    }

    switch (options.kind) {
    case BackendOptions::Kind::ppdev: {
        auto ppdev = PpdevPort::open(options.device, out.error, sys);
        if (!ppdev) {
            return out;
        }
        out.description = "Parallel port " + options.device;
        if (ppdev->base() != 0) {
            out.description += " at " + hex_address(ppdev->base());
        }
        out.control_readable = ppdev->control_readable();
        out.control_unreadable_reason = ppdev->control_unreadable_reason();
        port = std::move(ppdev);
        break;
    }
    case BackendOptions::Kind::raw_io: {
        if (!options.force_port) {
            std::ifstream in(options.ioports_file);
            std::stringstream text;
            text << in.rdbuf();
            out.error = check_parallel_port_base(options.base, text.str());
            if (!out.error.empty()) {
                return out;
            }
        }
        // Exclusive: the port's lock, and its ppdev claim where the kernel
        // has one, keep any other program off the port for the run.
        auto raw = RawIoPort::open_exclusive(options.base, out.error, sys);
        if (!raw) {
            return out;
        }
        out.description = "Parallel port at " + hex_address(options.base) + " (raw port I/O)";
        if (!raw->mode_note().empty()) {
            out.description += "; " + raw->mode_note();
        }
        RawIoPort* raw_port = raw.get();
        out.take_port_in_child = [raw_port] { return raw_port->take_permission_in_child(); };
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

    if (options.protocol == Protocol::exact) {
        out.description += "; exact protocol: every register and latch for every address, "
                           "every byte pulsed";
    }
    out.port = std::move(port);
    out.board_port = out.port.get();
    if (!options.trace_file.empty()) {
        add_trace(out, options.trace_file);
    }
    return out;
}

void add_trace(OpenedPort& out, const std::string& path) {
    // A chip image this start made goes with a start that fails here.
    const ChipImageFile* image =
        out.simulated_board != nullptr ? out.simulated_board->image() : nullptr;
    const std::string made = image != nullptr && image->made() ? image->file() : std::string();
    auto trace = TracePort::open(path, std::move(out.port), out.error);
    if (!trace) {
        // The port went with it (and the board, so the file is unlocked).
        if (!made.empty()) {
            ::unlink(made.c_str());
        }
        OpenedPort failed;
        failed.error = std::move(out.error);
        out = std::move(failed);
        return;
    }
    TracePort* tracer = trace.get();
    auto inner_finish = std::move(out.finish);
    out.finish = [tracer, inner_finish] {
        std::string error = inner_finish ? inner_finish() : std::string();
        // A trace that stopped makes the run fail even when its stop was
        // told after a command already: the file does not hold the run.
        tracer->flush();
        tracer->take_failure();
        if (error.empty()) {
            error = tracer->failure();
        }
        return error;
    };
    auto inner_after = std::move(out.after_operation);
    out.after_operation = [tracer, inner_after] {
        std::string said = inner_after ? inner_after() : std::string();
        tracer->flush();
        const std::string trace_failure = tracer->take_failure();
        if (!trace_failure.empty()) {
            said += (said.empty() ? "" : "\n") + trace_failure;
        }
        return said;
    };
    out.description += "; every port access traced to " + path;
    out.trace_fd = tracer->fd();
    out.flush_trace = [tracer] { tracer->flush(); };
    out.port = std::move(trace);
}

} // namespace tarvello
