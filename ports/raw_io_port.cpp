#include "ports/raw_io_port.h"

#include "ports/io_ports.h"
#include "ports/ppdev_port.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <utility>
#include <vector>

namespace tarvello {

namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr bool have_port_io = true;
#else
constexpr bool have_port_io = false;
#endif

// The ECP registers sit 0x400 above the base; the extended control
// register is the third of them. Its bits 7-5 select the mode.
constexpr std::uint16_t ecp_offset = 0x400;
constexpr std::uint16_t ecr_offset = 0x402;
constexpr std::uint8_t ecr_mode_mask = 0xE0;
constexpr std::uint8_t ecr_mode_byte = 0x20; // 001: PS/2, data lines can be inputs

std::string port_range(std::uint16_t base) {
    char text[32];
    std::snprintf(text, sizeof text, "I/O ports 0x%X-0x%X", static_cast<unsigned>(base),
                  static_cast<unsigned>(base + 2));
    return text;
}

const char* ecr_mode_name(std::uint8_t ecr) {
    switch (ecr >> 5) {
    case 0:
        return "SPP";
    case 1:
        return "PS/2";
    case 2:
        return "fast Centronics";
    case 3:
        return "ECP";
    case 4:
        return "EPP";
    case 6:
        return "test";
    case 7:
        return "configuration";
    default:
        return "reserved";
    }
}

// The process that holds an flock() on the file `lock_file` describes, as
// /proc/locks lists it ("1: FLOCK  ADVISORY  WRITE 4242 00:1a:1234 0 EOF",
// the device as major:minor in hex); 0 when it lists none. Lines with "->"
// are programs waiting for the lock, not holding it.
unsigned long flock_holder(SystemCalls& sys, const struct stat& lock_file) {
    const auto locks = sys.read_text_file("/proc/locks");
    if (!locks) {
        return 0;
    }
    std::size_t start = 0;
    while (start < locks->size()) {
        std::size_t end = locks->find('\n', start);
        if (end == std::string::npos) {
            end = locks->size();
        }
        const std::string line = locks->substr(start, end - start);
        start = end + 1;
        char kind[16] = {};
        unsigned long pid = 0;
        unsigned major_number = 0;
        unsigned minor_number = 0;
        unsigned long inode = 0;
        if (line.find("->") == std::string::npos &&
            std::sscanf(line.c_str(), "%*d: %15s %*s %*s %lu %x:%x:%lu", kind, &pid, &major_number,
                        &minor_number, &inode) == 5 &&
            std::strcmp(kind, "FLOCK") == 0 && inode == lock_file.st_ino &&
            makedev(major_number, minor_number) == lock_file.st_dev) {
            return pid;
        }
    }
    return 0;
}

} // namespace

std::unique_ptr<RawIoPort> RawIoPort::open(std::uint16_t base, std::string& error,
                                           SystemCalls& sys) {
    return open_port(base, error, sys, nullptr);
}

std::unique_ptr<RawIoPort> RawIoPort::open_exclusive(std::uint16_t base, std::string& error,
                                                     SystemCalls& sys,
                                                     const std::string& lock_folder) {
    return open_port(base, error, sys, &lock_folder);
}

std::unique_ptr<RawIoPort> RawIoPort::open_port(std::uint16_t base, std::string& error,
                                                SystemCalls& sys, const std::string* lock_folder) {
    if (base > 0xFFFD) {
        error = port_range(base) + ": the three port registers must lie below 0x10000";
        return nullptr;
    }
    if (!have_port_io) {
        error = port_range(base) +
                ": raw port I/O exists only on x86 PCs - use a ppdev device such as /dev/parport0";
        return nullptr;
    }
    if (sys.ioperm(base, 3, 1) != 0) {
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
    std::unique_ptr<RawIoPort> port(new RawIoPort(sys, base));
    // The permission first, so that a user without it hears what is
    // needed; then the port is made ours before any register is touched.
    if (lock_folder != nullptr) {
        error = port->take_lock(*lock_folder);
        if (error.empty()) {
            error = port->claim_ppdev();
        }
        if (!error.empty()) {
            error = port_range(base) + ": " + error;
            return nullptr; // the destructor gives back what was taken
        }
    }
    if (port->ecp_capable()) {
        port->enter_byte_mode();
    }
    return port;
}

bool RawIoPort::ecp_capable() const {
    // Only a port the kernel itself found to be ECP is touched at base +
    // 0x402: on any other card that address may belong to something else.
    if (base_ > 0xFFFF - ecr_offset) {
        return false;
    }
    if (const auto ioports = sys_.read_text_file("/proc/ioports");
        ioports && lists_parallel_port(*ioports, base_ + ecp_offset)) {
        return true;
    }
    for (int n = 0; n < 8; ++n) {
        const std::string dir = "/proc/sys/dev/parport/parport" + std::to_string(n);
        const auto base_text = sys_.read_text_file(dir + "/base-addr");
        unsigned long found = 0;
        if (!base_text || std::sscanf(base_text->c_str(), "%lu", &found) != 1 || found != base_) {
            continue;
        }
        const auto modes = sys_.read_text_file(dir + "/modes");
        return modes && modes->find("ECP") != std::string::npos;
    }
    return false;
}

void RawIoPort::enter_byte_mode() {
    const auto ecp_base = static_cast<std::uint16_t>(base_ + ecp_offset);
    if (sys_.ioperm(ecp_base, 3, 1) != 0) {
        mode_note_ = std::string("ECP port, but its extended control register cannot be "
                                 "reached (") +
                     std::strerror(errno) +
                     "): if the board shows as WRONG HARDWARE, set the port to PS/2 or "
                     "bidirectional mode in the BIOS";
        return;
    }
    ecr_access_ = true;
    const auto ecr_port = static_cast<std::uint16_t>(base_ + ecr_offset);
    const std::uint8_t ecr = sys_.inb(ecr_port);
    if (ecr == 0xFF) {
        // Nothing answers there after all.
        return;
    }
    if ((ecr & ecr_mode_mask) == ecr_mode_byte) {
        mode_note_ = "ECP port, already in PS/2 (byte) mode";
        return;
    }
    saved_ecr_ = ecr;
    // Bits 4-2 keep their settings; bits 1-0 are the FIFO's read-only state.
    sys_.outb(static_cast<std::uint8_t>((ecr & 0x1C) | ecr_mode_byte), ecr_port);
    mode_note_ = std::string("ECP port set from ") + ecr_mode_name(ecr) +
                 " to PS/2 (byte) mode for the run, so its data lines can be read; it is put "
                 "back at exit";
}

std::string RawIoPort::take_lock(const std::string& folder) {
    char name[40];
    std::snprintf(name, sizeof name, "/tarvello-port-%04X.lock", static_cast<unsigned>(base_));
    const std::string path = folder + name;
    // The lock folder is shared by every user (1777): never follow a link
    // someone left under the lock's name.
    bool writable = true;
    lock_fd_ = sys_.open_or_create(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lock_fd_ < 0 && errno == EACCES) {
        // Another user's lock file: it locks as well read-only.
        writable = false;
        lock_fd_ = sys_.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (lock_fd_ < 0) {
        return "cannot open the port's lock file " + path + ": " + std::strerror(errno) +
               " (it keeps two programs from driving the port at once)";
    }
    if (sys_.flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        struct stat lock_file {};
        const bool known = sys_.fstat(lock_fd_, &lock_file) == 0;
        sys_.close(lock_fd_);
        lock_fd_ = -1;
        if (e != EWOULDBLOCK) {
            return "cannot lock " + path + ": " + std::strerror(e);
        }
        std::string holder = "another program";
        // The kernel's word first: the pid in the file is only what the
        // last program that could write it wrote (a user whose lock is on
        // another user's file cannot), and may be long gone.
        unsigned long pid = known ? flock_holder(sys_, lock_file) : 0;
        if (pid == 0) {
            const auto pid_text = sys_.read_text_file(path);
            if (!pid_text || std::sscanf(pid_text->c_str(), "%lu", &pid) != 1) {
                pid = 0;
            }
        }
        if (pid != 0) {
            const auto comm = sys_.read_text_file("/proc/" + std::to_string(pid) + "/comm");
            std::string name_text = comm ? *comm : std::string("a program");
            while (!name_text.empty() && name_text.back() == '\n') {
                name_text.pop_back();
            }
            holder = name_text + " (pid " + std::to_string(pid) + ")";
        }
        return "in use by " + holder + ", which holds " + path;
    }
    if (writable) {
        const std::string pid = std::to_string(sys_.getpid()) + "\n";
        if (sys_.ftruncate(lock_fd_, 0) == 0) {
            sys_.pwrite(lock_fd_, pid.data(), pid.size(), 0);
        }
    }
    return {};
}

std::string RawIoPort::claim_ppdev() {
    // The kernel's parallel ports by number, each with its base address.
    for (unsigned n = 0; n < 8; ++n) {
        const std::string dir = "/proc/sys/dev/parport/parport" + std::to_string(n);
        const auto base_text = sys_.read_text_file(dir + "/base-addr");
        unsigned long found = 0;
        if (!base_text || std::sscanf(base_text->c_str(), "%lu", &found) != 1 || found != base_) {
            continue;
        }
        const std::string device = "/dev/parport" + std::to_string(n);
        claim_fd_ = sys_.open(device.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (claim_fd_ < 0) {
            const int e = errno;
            if (e != ENOENT) {
                return device + ": " + std::strerror(e) +
                       " (the port is claimed there for the run, so that no other program "
                       "drives it meanwhile)";
            }
            // Without ppdev no program can claim the port, but a driver
            // such as lp may hold it.
            const std::vector<std::string> holders = parport_holders(sys_, n);
            return holders.empty() ? std::string() : port_in_use_text(holders);
        }
        for (const auto& [request, name] :
             {std::pair{PPEXCL, "PPEXCL"}, std::pair{PPCLAIM, "PPCLAIM"}}) {
            if (sys_.ioctl(claim_fd_, request, nullptr) != 0) {
                const int e = errno;
                const std::string advice = ppdev_claim_advice(sys_, claim_fd_, e, device);
                sys_.close(claim_fd_);
                claim_fd_ = -1;
                return device + ": " + name + ": " + std::strerror(e) + advice;
            }
        }
        return {};
    }
    return {};
}

RawIoPort::~RawIoPort() {
    if (saved_ecr_) {
        sys_.outb(*saved_ecr_, static_cast<std::uint16_t>(base_ + ecr_offset));
    }
    if (ecr_access_) {
        sys_.ioperm(static_cast<std::uint16_t>(base_ + ecp_offset), 3, 0);
    }
    sys_.ioperm(base_, 3, 0);
    // The port is given back only after its last access.
    if (claim_fd_ >= 0) {
        sys_.ioctl(claim_fd_, PPRELEASE, nullptr);
        sys_.close(claim_fd_);
    }
    if (lock_fd_ >= 0) {
        sys_.close(lock_fd_); // ends the lock; the file stays for the next run
    }
}

int RawIoPort::take_permission_in_child() {
    return sys_.ioperm(base_, 3, 1) == 0 ? 0 : errno;
}

void RawIoPort::write_data(std::uint8_t value) {
    sys_.outb(value, base_);
}
void RawIoPort::write_control(std::uint8_t value) {
    sys_.outb(value, static_cast<std::uint16_t>(base_ + 2));
}
std::uint8_t RawIoPort::read_data() {
    return sys_.inb(base_);
}
std::uint8_t RawIoPort::read_status() {
    return sys_.inb(static_cast<std::uint16_t>(base_ + 1));
}
std::uint8_t RawIoPort::read_control() {
    return sys_.inb(static_cast<std::uint16_t>(base_ + 2));
}

} // namespace tarvello
