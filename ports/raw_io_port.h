#pragma once

#include "ports/port.h"
#include "ports/system_calls.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarvello {

// A parallel port reached by direct port instructions (inb/outb) at its I/O
// base address, for example 0x378 or a PCIe card's address. Needs ioperm(),
// which needs root or CAP_SYS_RAWIO, and an x86 processor. Every register
// behaves as on the bare hardware: bit 5 of the control register turns the
// data lines to input (on ECP ports only when the port is in PS/2 or
// bidirectional mode) and reading the control register gives the lines.
//
// An ECP port powers up in whatever mode the BIOS chose, often SPP, where
// the data lines cannot turn to input and a bidirectional board looks like
// the wrong hardware. When the kernel lists the port as ECP-capable, its
// extended control register (base + 0x402) is set to PS/2 (byte) mode for
// the run and put back as it was when the port is closed.
class RawIoPort : public Port {
public:
    // On failure returns null and sets `error` to a reason the user can act
    // on. Every system call goes through `calls`, which must outlive the port.
    static std::unique_ptr<RawIoPort> open(std::uint16_t base, std::string& error,
                                           SystemCalls& calls = system_calls());

    // As open(), and the port is this program's alone for the run. Raw I/O
    // has no claim in the kernel, so two programs would interleave their
    // register writes; instead each takes an advisory lock per I/O base in
    // `lock_folder` (the file holds the owner's pid, so a refusal can name
    // it). Where the kernel lists a parallel port at the base, its ppdev
    // device is also claimed exclusively for the run, so that neither a
    // ppdev program nor the lp printer driver drives the port meanwhile.
    static std::unique_ptr<RawIoPort> open_exclusive(std::uint16_t base, std::string& error,
                                                     SystemCalls& calls = system_calls(),
                                                     const std::string& lock_folder = "/run/lock");

    ~RawIoPort() override;
    RawIoPort(const RawIoPort&) = delete;
    RawIoPort& operator=(const RawIoPort&) = delete;

    void write_data(std::uint8_t value) override;
    void write_control(std::uint8_t value) override;
    std::uint8_t read_data() override;
    std::uint8_t read_status() override;
    std::uint8_t read_control() override;

    std::uint16_t base() const { return base_; }
    // The I/O permission belongs to the process and fork() does not pass
    // it on: a forked process that is to drive the port (the guard) takes
    // its own, as the same user. 0, or the errno of the refusal.
    int take_permission_in_child();
    // What was done about the port's ECP mode, for the hardware tooltip;
    // empty for a port that is not ECP-capable.
    const std::string& mode_note() const { return mode_note_; }

private:
    RawIoPort(SystemCalls& calls, std::uint16_t base) : sys_(calls), base_(base) {}
    static std::unique_ptr<RawIoPort> open_port(std::uint16_t base, std::string& error,
                                                SystemCalls& sys, const std::string* lock_folder);
    bool ecp_capable() const;
    void enter_byte_mode();
    std::string take_lock(const std::string& folder);
    std::string claim_ppdev();

    SystemCalls& sys_;
    std::uint16_t base_;
    bool ecr_access_ = false;
    // The extended control register as found, to restore at close.
    std::optional<std::uint8_t> saved_ecr_;
    std::string mode_note_;
    int lock_fd_ = -1;  // the flock()ed lock file, or -1
    int claim_fd_ = -1; // the ppdev device claimed for the run, or -1
};

} // namespace tarvello
