#pragma once

#include "ports/port.h"
#include "ports/system_calls.h"
#include "protocol/programmer.h"
#include "simulator/board_faults.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvello {

class BoardGuard;
class SimulatedBoard;

// Which port the program talks to, as chosen on the command line.
struct BackendOptions {
    enum class Kind { ppdev, raw_io, simulated };
    Kind kind = Kind::ppdev;
    std::string device = "/dev/parport0"; // ppdev device path
    std::uint16_t base = 0x378;           // raw I/O base address
    bool force_port = false;              // raw I/O at a base /proc/ioports does not list
    std::string ioports_file = "/proc/ioports";
    bool sim_unidirectional = false;           // simulated board in unidirectional mode
    ChipType sim_chip = ChipType::eprom_27512; // the chip in the simulated socket
    std::string sim_image;               // simulated chip contents; empty = blank chip, not kept
    std::vector<FaultSwitch> sim_faults; // faults switched on in the simulated board
    std::string trace_file;              // every port access logged here; empty = off
    Protocol protocol = Protocol::fast;  // exact: every write of the full sequences
    // The kernel the ppdev and raw I/O ports call; null for this process's own.
    SystemCalls* system_calls = nullptr;
};

// The opened port. When `port` is null the port could not be opened and
// `error` says why in words the user can act on; the program then runs
// with "NO HARDWARE!" and never probes.
struct OpenedPort {
    std::unique_ptr<Port> port;
    std::string error;
    bool simulated = false;
    // The chip in the simulated socket ("27512"); empty for a real port.
    std::string simulated_chip;
    // A short description for the hardware status tooltip, e.g.
    // "Simulated board (bidirectional), 27512 in the socket".
    std::string description;
    // Run once at program end, while `port` is still alive (puts the
    // simulated chip's file on the disk, writes out the rest of the trace).
    // May be empty. Returns an error text, empty on success.
    std::function<std::string()> finish;
    // Run after every chip operation: writes out the trace so far and, when
    // the simulated chip changed, puts its file on the disk (the bytes are
    // in the file from the moment they are programmed), so a program that
    // is killed later loses neither. Returns what the user must hear (a
    // trace that stopped, said once; a chip file that could not be
    // written), empty when all went well. May be empty.
    std::function<std::string()> after_operation;
    // Writes out the trace so far; a failure stays for after_operation and
    // finish to tell. Empty without a trace.
    std::function<void()> flush_trace;
    // The simulated board behind the port (inside the trace), null for a
    // real port: for tests and fault switches.
    SimulatedBoard* simulated_board = nullptr;
    // False when the control lines' levels cannot be read back on this
    // port (ppdev without /dev/port): a unidirectional board cannot return
    // chip data there. The reason is in `control_unreadable_reason`.
    bool control_readable = true;
    std::string control_unreadable_reason;
    // The traffic the programmer gives on this port, as the options chose it.
    Protocol protocol = Protocol::fast;
    // The board's own port, below the trace (the same as `port` without
    // one), and the trace file's descriptor (-1 without a trace): what a
    // crash handler and the guard process write the board's reset to.
    Port* board_port = nullptr;
    int trace_fd = -1;
    // What a forked process must do before it can write `board_port`
    // itself; empty when nothing (ppdev: the inherited descriptor holds
    // the claim; the simulated board is plain memory). Raw I/O takes its
    // own I/O permission. 0 or the errno of the refusal.
    std::function<int()> take_port_in_child;
    // The guard process over this port (see board_guard.h), once a front
    // end started it; the chip commands tell it when the board is busy.
    std::shared_ptr<BoardGuard> guard;
};

OpenedPort open_backend(const BackendOptions& options);

// Puts a trace to `path` around the opened port (open_backend does it for
// --trace, after refusing a FIFO, a device or a folder). On failure the port
// is gone and `error` says why.
void add_trace(OpenedPort& opened, const std::string& path);

} // namespace tarvello
