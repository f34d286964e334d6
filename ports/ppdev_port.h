#pragma once

#include "ports/port.h"
#include "ports/system_calls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvello {

// What the kernel says about a ppdev device whose claim it refused with
// `error_number`, as advice to append to the message (" - ..."): whether
// `fd` is a ppdev device at all, whether a port is behind it
// (/proc/sys/dev/parport/parportN), and who holds it. Empty when nothing
// more can be said.
std::string ppdev_claim_advice(SystemCalls& sys, int fd, int error_number,
                               const std::string& device);

// Who holds parallel port `number`, as the kernel lists the drivers
// registered on it (/proc/sys/dev/parport/parportN/devices): "the lp
// printer driver", "tarvello-cli (pid 812) through /dev/parport0". A ppdev
// user is named where /proc shows which process has the device open (for
// root). Empty when the kernel lists none or cannot be asked.
std::vector<std::string> parport_holders(SystemCalls& sys, unsigned number);

// "the port is in use, held by A and by B", from parport_holders().
std::string port_in_use_text(const std::vector<std::string>& holders);

// A parallel port reached through the Linux ppdev driver (/dev/parportN).
//
// Two things differ from the bare registers. The driver's PPWCONTROL passes
// only the four line bits: the data direction (bit 5) has its own ioctl,
// PPDATADIR, and the interrupt-enable bit (bit 4) cannot be set at all; it
// only matters inside the port, not on the cable. And PPRCONTROL returns the
// driver's copy of what was last written, not the levels on the lines, so a
// unidirectional board, which answers by pulling control lines low, cannot be
// read through it. The real register is therefore read through /dev/port at
// base + 2 when that can be opened; otherwise the port says so through
// control_readable().
class PpdevPort : public Port {
public:
    // What one raw control byte becomes under ppdev.
    struct ControlWrite {
        enum class Direction { keep, forward, reverse };
        Direction direction = Direction::keep; // a PPDATADIR call first, or none
        std::uint8_t lines = 0;                // the PPWCONTROL byte: bits 0-3
        bool interrupt_enable_dropped = false; // bit 4 was asked for but cannot be set
    };

    // Maps a raw control byte to the ppdev calls that give it, for a port
    // whose data lines are currently inputs (`reversed`) or outputs.
    static ControlWrite map_control(std::uint8_t raw, bool reversed);

    // Opens and claims the device exclusively. On failure returns null and
    // sets `error` to a reason the user can act on. Every system call goes
    // through `calls`, which must outlive the port.
    static std::unique_ptr<PpdevPort> open(const std::string& device, std::string& error,
                                           SystemCalls& calls = system_calls());

    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    void write_data(std::uint8_t value) override;
    void write_control(std::uint8_t value) override;
    std::uint8_t read_data() override;
    std::uint8_t read_status() override;
    std::uint8_t read_control() override;
    std::string error() const override { return error_; }
    bool failed() const override { return !error_.empty(); }
    void clear_error() override { error_.clear(); }
    void forget_cached_state() override { direction_known_ = false; }

    // False when the control register can only be read as the driver's copy
    // (no access to /dev/port); the reason says why.
    bool control_readable() const { return port_io_fd_ >= 0; }
    const std::string& control_unreadable_reason() const { return control_reason_; }

    // The port's I/O base address as the kernel reports it, 0 when unknown.
    std::uint32_t base() const { return base_; }

private:
    PpdevPort(SystemCalls& calls, std::string device, int fd);
    void fail(const char* call, int error_number);
    void open_port_io();

    SystemCalls& sys_;
    std::string device_;
    int fd_ = -1;
    int port_io_fd_ = -1;
    std::uint32_t base_ = 0;
    bool reversed_ = false;
    // False after forget_cached_state: the next control write sets the
    // data lines' direction whatever reversed_ says.
    bool direction_known_ = true;
    std::string error_;
    std::string control_reason_;
};

} // namespace tarvello
