#pragma once

#include "protocol/reset_sequence.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace tarvello {

struct OpenedPort;

// A small process beside the program, for the ends no handler sees:
// `kill -9`, the out-of-memory killer, a fault inside the crash handler.
// It holds its own handle on the port (the ppdev descriptor, the raw I/O
// lock and ppdev claim it inherits, and an I/O permission of its own, which
// fork does not pass on) and the read end of a pipe from the program.
//
// Over the pipe the program says "board busy", with the board's reset
// table, before a chip command first touches the board, and "board idle"
// once the command has reset it. When the pipe closes (the program ended,
// however) after a "busy" with no "idle" since, the guard writes the reset
// to the port, appends its trace lines to the trace file, says so on
// standard error and ends. After an "idle", or with no word at all, it
// ends silently: the program left the board as it should. It does nothing
// else, ignores the signals that stop the program (Ctrl+C reaches the whole
// process group) and never touches the program's other files.
//
// The guard's side uses only async-signal-safe calls, so it may be forked
// from a program that already runs threads; the program forks it right
// after the port is opened all the same, while the process is small.
class BoardGuard {
public:
    // Forks the guard over the opened port's board port and trace. Null,
    // with the reason in `error`, when there is no port, the system refuses
    // a pipe or a process, or the guard cannot take the port.
    static std::unique_ptr<BoardGuard> start(const OpenedPort& opened, std::string& error);

    // Closes the pipe: the guard ends, silently when the board is idle,
    // and is waited for (a little while at most), so that the port and
    // the simulated chip are free again once the program has ended.
    ~BoardGuard();
    BoardGuard(const BoardGuard&) = delete;
    BoardGuard& operator=(const BoardGuard&) = delete;

    // Before a chip command drives the board: the reset to give it if the
    // program ends before idle().
    void busy(const ResetSequence& sequence);
    // After the command's reset: the board is idle.
    void idle();

    pid_t pid() const { return pid_; }

    // What the guard says when it reset the board.
    static constexpr const char* reset_note =
        "tarvello: the program ended during a chip command; the board was reset\n";

private:
    BoardGuard(pid_t pid, int word_fd) : pid_(pid), word_fd_(word_fd) {}
    void say(const unsigned char* word, std::size_t size);

    pid_t pid_;
    int word_fd_;
};

} // namespace tarvello
