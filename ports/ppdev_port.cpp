#include "ports/ppdev_port.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <utility>

namespace tarvello {

namespace {

constexpr std::uint8_t direction_bit = 0x20;
constexpr std::uint8_t interrupt_enable_bit = 0x10;

std::string errno_text(int error_number) {
    return std::strerror(error_number);
}

std::string hex_text(unsigned long value) {
    char text[20];
    std::snprintf(text, sizeof text, "%lX", value);
    return text;
}

std::string account_text(const std::string& name, unsigned id) {
    return name.empty() ? std::to_string(id) : name;
}

// Why a device node refuses this user: its owner, group and mode decide
// whether joining its group helps at all. A node that is root:root 0600
// opens for root alone, whatever groups the user is in.
std::string permission_advice(SystemCalls& sys, const std::string& device) {
    struct stat st {};
    if (sys.stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        return " - add your user to the lp group";
    }
    const std::string group = account_text(sys.group_name(st.st_gid), st.st_gid);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    const std::string node = device + " is " + account_text(sys.user_name(st.st_uid), st.st_uid) +
                             ":" + group + " with mode " + mode;
    const bool group_may_use = (st.st_mode & S_IRGRP) != 0 && (st.st_mode & S_IWGRP) != 0;
    if (!group_may_use) {
        return " - " + node +
               ", so no group gives access to it; a udev rule can make it root:lp "
               "with mode 0660";
    }
    if (!sys.in_group(st.st_gid)) {
        return " - add your user to the " + group + " group (" + node + "), then log in again";
    }
    return " - " + node + " and this program is in group " + group +
           ", so something else refuses it (an access control list or a security module?)";
}

// What the user can do about a failed open(), by errno.
std::string open_advice(int error_number, SystemCalls& sys, const std::string& device) {
    switch (error_number) {
    case ENOENT:
        return " - is the parport_pc module loaded (and ppdev)?";
    case EACCES:
    case EPERM:
        return permission_advice(sys, device);
    case ENXIO:
    case ENODEV:
        return " - no parallel port behind this device; is the parport_pc module loaded?";
    case EBUSY:
        return " - the port is in use by another program or driver";
    default:
        return {};
    }
}

// What the user can do about a failed PPEXCL or PPCLAIM.
std::string claim_advice(int error_number, const std::string& device) {
    switch (error_number) {
    case ENOTTY:
    case EINVAL:
        return " - this is not a parallel port device";
    case EBUSY:
        return " - the port is in use by another program or driver (the lp printer driver?)";
    case ENXIO:
        // The device opened, so the port is there: the kernel refuses an
        // exclusive claim with ENXIO while another driver has it.
        return " - the port is in use: another program or the lp printer driver holds " + device +
               " (`sudo rmmod lp`)";
    case ENODEV:
        return " - no parallel port behind this device; is the parport_pc module loaded?";
    default:
        return {};
    }
}

// PP_MAJOR in the kernel: every ppdev device node has this major number.
constexpr unsigned ppdev_major = 99;

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

bool all_digits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The processes other than this one that have the ppdev device of port
// `number` open, as "name (pid N)". /proc shows another user's open files
// to root only, so for anyone else this finds nothing.
std::vector<std::string> ppdev_users(SystemCalls& sys, unsigned number) {
    std::vector<std::string> found;
    const auto processes = sys.list_folder("/proc");
    if (!processes) {
        return found;
    }
    const std::string self = std::to_string(sys.getpid());
    for (const std::string& pid : *processes) {
        if (!all_digits(pid) || pid == self) {
            continue;
        }
        const std::string fd_folder = "/proc/" + pid + "/fd";
        const auto fds = sys.list_folder(fd_folder);
        if (!fds) {
            continue;
        }
        for (const std::string& fd : *fds) {
            struct stat st {};
            if (sys.stat((fd_folder + "/" + fd).c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
                major(st.st_rdev) == ppdev_major && minor(st.st_rdev) == number) {
                const auto name = sys.read_text_file("/proc/" + pid + "/comm");
                found.push_back((name ? trimmed(*name) : std::string("a program")) + " (pid " +
                                pid + ")");
                break;
            }
        }
    }
    return found;
}

int close_keep_errno(SystemCalls& sys, int fd) {
    const int saved = errno;
    const int rc = sys.close(fd);
    errno = saved;
    return rc;
}

} // namespace

std::vector<std::string> parport_holders(SystemCalls& sys, unsigned number) {
    std::vector<std::string> holders;
    const std::string port = "parport" + std::to_string(number);
    const auto devices = sys.list_folder("/proc/sys/dev/parport/" + port + "/devices");
    if (!devices) {
        return holders;
    }
    std::vector<std::string> names = *devices;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name == "active") {
            continue; // the file that names the current claimant, no device
        }
        if (name == "lp") {
            holders.push_back("the lp printer driver (`sudo rmmod lp`)");
        } else if (name.starts_with("ppdev")) {
            const std::string device = "/dev/" + port;
            const std::vector<std::string> users = ppdev_users(sys, number);
            if (users.empty()) {
                holders.push_back("another program through " + device);
            }
            for (const std::string& user : users) {
                holders.push_back(user + " through " + device);
            }
        } else {
            holders.push_back("the kernel driver " + name);
        }
    }
    return holders;
}

std::string port_in_use_text(const std::vector<std::string>& holders) {
    std::string text = "the port is in use";
    for (std::size_t i = 0; i < holders.size(); ++i) {
        text += (i == 0 ? ", held by " : " and by ") + holders[i];
    }
    return text;
}

std::string ppdev_claim_advice(SystemCalls& sys, int fd, int error_number,
                               const std::string& device) {
    if (error_number != ENXIO && error_number != EIO && error_number != ENOTTY &&
        error_number != EINVAL) {
        return claim_advice(error_number, device);
    }
    // A serial line or any other device answers the ppdev calls with an
    // error of its own (a tty without its UART says EIO).
    struct stat st {};
    if (sys.fstat(fd, &st) != 0) {
        return claim_advice(error_number, device);
    }
    if (!S_ISCHR(st.st_mode) || major(st.st_rdev) != ppdev_major) {
        return " - this is not a parallel port device (those are /dev/parportN)";
    }
    if (error_number != ENXIO) {
        return claim_advice(error_number, device);
    }
    // The kernel gives ENXIO both for a device number with no port behind
    // it and for a port another driver holds; its list of ports tells them
    // apart.
    const unsigned number = minor(st.st_rdev);
    const std::string port = "/proc/sys/dev/parport/parport" + std::to_string(number);
    if (!sys.read_text_file(port + "/base-addr") && errno == ENOENT) {
        return " - no parallel port is behind " + device + " (is parport_pc loaded?)";
    }
    const std::vector<std::string> holders = parport_holders(sys, number);
    if (holders.empty()) {
        return claim_advice(error_number, device);
    }
    return " - " + port_in_use_text(holders);
}

PpdevPort::ControlWrite PpdevPort::map_control(std::uint8_t raw, bool reversed) {
    ControlWrite out;
    const bool want_reverse = (raw & direction_bit) != 0;
    if (want_reverse != reversed) {
        out.direction =
            want_reverse ? ControlWrite::Direction::reverse : ControlWrite::Direction::forward;
    }
    out.lines = static_cast<std::uint8_t>(raw & 0x0F);
    out.interrupt_enable_dropped = (raw & interrupt_enable_bit) != 0;
    return out;
}

std::unique_ptr<PpdevPort> PpdevPort::open(const std::string& device, std::string& error,
                                           SystemCalls& sys) {
    // Without blocking: a wrong --port naming a serial line or a FIFO must
    // not hang the start in open(). ppdev itself is driven by ioctls, which
    // the flag does not touch.
    const int fd = sys.open(device.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int e = errno;
        error = device + ": " + errno_text(e) + open_advice(e, sys, device);
        return nullptr;
    }
    // Exclusive, so that no printer driver sends bytes to the board between
    // our accesses.
    for (const auto& [request, name] :
         {std::pair{PPEXCL, "PPEXCL"}, std::pair{PPCLAIM, "PPCLAIM"}}) {
        if (sys.ioctl(fd, request, nullptr) != 0) {
            const int e = errno;
            const std::string advice = ppdev_claim_advice(sys, fd, e, device);
            close_keep_errno(sys, fd);
            error = device + ": " + name + ": " + errno_text(e) + advice;
            return nullptr;
        }
    }
    std::unique_ptr<PpdevPort> port(new PpdevPort(sys, device, fd));
    // Start from a known direction: data lines driven.
    int forward = 0;
    if (sys.ioctl(fd, PPDATADIR, &forward) != 0) {
        const int e = errno;
        error = device + ": PPDATADIR: " + errno_text(e) + claim_advice(e, device);
        return nullptr; // the destructor releases and closes
    }
    port->open_port_io();
    return port;
}

PpdevPort::PpdevPort(SystemCalls& calls, std::string device, int fd)
    : sys_(calls), device_(std::move(device)), fd_(fd) {}

void PpdevPort::open_port_io() {
    // The ppdev minor number is the parport number; the kernel lists each
    // port's base address under /proc/sys/dev/parport/parportN/base-addr.
    struct stat st {};
    if (sys_.fstat(fd_, &st) != 0 || !S_ISCHR(st.st_mode)) {
        control_reason_ =
            device_ + ": cannot find the port's I/O address, so the control lines cannot be read";
        return;
    }
    const std::string base_file =
        "/proc/sys/dev/parport/parport" + std::to_string(minor(st.st_rdev)) + "/base-addr";
    const std::optional<std::string> text = sys_.read_text_file(base_file);
    unsigned long base = 0;
    const bool found =
        text && std::sscanf(text->c_str(), "%lu", &base) == 1 && base != 0 && base <= 0xFFFD;
    if (!found) {
        control_reason_ = base_file + ": cannot read the port's I/O address, so the control "
                                      "lines cannot be read";
        return;
    }
    base_ = static_cast<std::uint32_t>(base);

    port_io_fd_ = sys_.open("/dev/port", O_RDONLY | O_CLOEXEC);
    if (port_io_fd_ < 0) {
        const int e = errno;
        control_reason_ = "/dev/port: " + errno_text(e) +
                          " - the control lines cannot be read through ppdev alone; this needs "
                          "root or CAP_SYS_RAWIO (or use --port 0x" +
                          hex_text(base) + ")";
        return;
    }
    std::uint8_t probe = 0;
    if (sys_.pread(port_io_fd_, &probe, 1, static_cast<off_t>(base_ + 2)) != 1) {
        const int e = errno;
        control_reason_ = "/dev/port: reading the control register failed: " + errno_text(e);
        sys_.close(port_io_fd_);
        port_io_fd_ = -1;
    }
}

PpdevPort::~PpdevPort() {
    if (port_io_fd_ >= 0) {
        sys_.close(port_io_fd_);
    }
    if (fd_ >= 0) {
        if (reversed_) {
            int forward = 0;
            sys_.ioctl(fd_, PPDATADIR, &forward);
        }
        sys_.ioctl(fd_, PPRELEASE, nullptr);
        sys_.close(fd_);
    }
}

void PpdevPort::fail(const char* call, int error_number) {
    if (error_.empty()) {
        error_ = device_ + ": " + call + ": " + errno_text(error_number);
    }
}

void PpdevPort::write_data(std::uint8_t value) {
    unsigned char v = value;
    if (sys_.ioctl(fd_, PPWDATA, &v) != 0) {
        fail("PPWDATA", errno);
    }
}

void PpdevPort::write_control(std::uint8_t value) {
    // With the direction not known, map against the opposite of what is
    // wanted, so the direction call goes out.
    const bool assumed = direction_known_ ? reversed_ : (value & direction_bit) == 0;
    const ControlWrite w = map_control(value, assumed);
    direction_known_ = true;
    if (w.direction != ControlWrite::Direction::keep) {
        int dir = w.direction == ControlWrite::Direction::reverse ? 1 : 0;
        if (sys_.ioctl(fd_, PPDATADIR, &dir) != 0) {
            fail("PPDATADIR", errno);
        } else {
            reversed_ = dir != 0;
        }
    }
    unsigned char lines = w.lines;
    if (sys_.ioctl(fd_, PPWCONTROL, &lines) != 0) {
        fail("PPWCONTROL", errno);
    }
}

std::uint8_t PpdevPort::read_data() {
    unsigned char v = 0;
    if (sys_.ioctl(fd_, PPRDATA, &v) != 0) {
        fail("PPRDATA", errno);
        return 0xFF;
    }
    return v;
}

std::uint8_t PpdevPort::read_status() {
    unsigned char v = 0;
    if (sys_.ioctl(fd_, PPRSTATUS, &v) != 0) {
        fail("PPRSTATUS", errno);
        return 0;
    }
    return v;
}

std::uint8_t PpdevPort::read_control() {
    if (port_io_fd_ >= 0) {
        std::uint8_t v = 0;
        if (sys_.pread(port_io_fd_, &v, 1, static_cast<off_t>(base_ + 2)) != 1) {
            fail("/dev/port read", errno);
            return 0;
        }
        return v;
    }
    unsigned char v = 0;
    if (sys_.ioctl(fd_, PPRCONTROL, &v) != 0) {
        fail("PPRCONTROL", errno);
        return 0;
    }
    return v;
}

} // namespace tarvello
