/*
 * Turns each register access into one x86 port instruction at the base address, base+1 or base+2.
 * open() has to come first: it asks the kernel for exactly these three ports, and the destructor
 * gives them up again. On other processors the class keeps the same members, but open() refuses
 * every base.
 */
#include "programmer/raw_io_port.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define TARVELLO_HAVE_PORT_IO 1
#else
#define TARVELLO_HAVE_PORT_IO 0
#endif

namespace tarvello {

namespace {

std::string port_range(std::uint16_t base) {
    // The longest text, for base 0xFFFF, is 24 characters and fits. The sum is an int, so it shows
    // 0x10001 and does not wrap.
    char text[32];
    std::snprintf(text, sizeof text, "I/O ports 0x%X-0x%X", static_cast<unsigned>(base),
                  static_cast<unsigned>(base + 2));
    return text;
}

} // namespace

#if TARVELLO_HAVE_PORT_IO

std::unique_ptr<RawIoPort> RawIoPort::open(std::uint16_t base, std::string& error) {
    // With 0xFFFD the control register is 0xFFFF, the last port. One higher and the 16-bit cast in
    // write_control() would wrap it to port 0.
    if (base > 0xFFFD) {
        error = port_range(base) + ": the three port registers must lie below 0x10000";
        return nullptr;
    }
    if (::ioperm(base, 3, 1) != 0) {
        // Kept before the message is built, since those string operations may change errno.
        const int e = errno;
        error = port_range(base) + ": " + std::strerror(e);
        if (e == ENOSYS) {
            error += " - this kernel offers no raw port access (a container or virtual "
                     "machine?); use a ppdev device such as /dev/parport0";
        } else {
            error += " - raw port access needs root or the CAP_SYS_RAWIO capability "
                     "(or use a ppdev device such as /dev/parport0)";
        }
        return nullptr;
    }
    return std::unique_ptr<RawIoPort>(new RawIoPort(base));
}

// ioperm() affects the calling thread only, so destroying the port on another thread leaves the
// opener's permission in place.
RawIoPort::~RawIoPort() {
    ::ioperm(base_, 3, 0);
}

void RawIoPort::write_data(std::uint8_t value) {
    outb(value, base_);
}
void RawIoPort::write_control(std::uint8_t value) {
    outb(value, static_cast<unsigned short>(base_ + 2));
}
std::uint8_t RawIoPort::read_data() {
    return inb(base_);
}
std::uint8_t RawIoPort::read_status() {
    return inb(static_cast<unsigned short>(base_ + 1));
}
std::uint8_t RawIoPort::read_control() {
    return inb(static_cast<unsigned short>(base_ + 2));
}

#else

std::unique_ptr<RawIoPort> RawIoPort::open(std::uint16_t base, std::string& error) {
    error = port_range(base) +
            ": raw port I/O exists only on x86 PCs - use a ppdev device such as /dev/parport0";
    return nullptr;
}

RawIoPort::~RawIoPort() = default;
void RawIoPort::write_data(std::uint8_t) {}
void RawIoPort::write_control(std::uint8_t) {}
std::uint8_t RawIoPort::read_data() {
    return 0xFF;
}
std::uint8_t RawIoPort::read_status() {
    return 0;
}
std::uint8_t RawIoPort::read_control() {
    return 0;
}

#endif

} // namespace tarvello
