/*
 * Stands in for the operating system behind the SystemCalls interface, so that port code runs
 * without hardware and a test can compare the exact sequence of calls. A test fills the public
 * maps and fields, hands the object to a backend's open(), then collects the recorded lines with
 * take(). Calls that can fail write their line before they look for an arranged error, so a
 * refused call still shows. Descriptors lead back to paths through one private map, which ties
 * open and open_or_create to fstat, flock, pwrite and close. The register fields answer ioctl
 * while the io map answers pread and inb, and neither store updates the other.
 */
#pragma once

#include "ports/system_calls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <map>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <vector>

namespace tarvello::testing {

// A kernel for the port backends: it records every call as one line of
// text ("ioctl 3 PPDATADIR 1", "pread 4 @0x37A"), answers with a parallel
// port's registers, and fails the calls a test names with the errno it
// chose.
class FakeKernel final : public SystemCalls {
public:
    std::vector<std::string> calls;
    // Files by path: /proc/sys/dev/parport/parport0/base-addr, /proc/ioports.
    std::map<std::string, std::string> files = {
        {"/proc/sys/dev/parport/parport0/base-addr", "888\t1912\n"}};
    // Plain files by path with their inode number, which fstat() gives
    // (on device 0:26); any other descriptor is the ppdev device.
    std::map<std::string, ino_t> inodes;
    // Paths that open() refuses, with their errno.
    std::map<std::string, int> open_errors;
    // A call by name ("PPCLAIM", "PPWDATA", "pread", "ioperm") fails with
    // this errno from its `from`-th use on (1 = the first).
    struct Failure {
        int error_number;
        // With {EIO, 3} on PPWDATA the first two writes pass and the third and all later ones
        // fail; {EIO} alone fails from the first use.
        int from = 1;
    };
    std::map<std::string, Failure> failures;
    // fstat() reports this as the minor number, which is how a backend learns its parport: 2 leads
    // it to read parport2's base-addr.
    int device_minor = 0;
    unsigned device_major = 99; // ppdev's; a serial line is 4

    // The port's registers as the fake hardware holds them.
    std::uint8_t data = 0;
    std::uint8_t status = 0x7F;
    std::uint8_t control = 0;
    bool reversed = false;
    // What the port's I/O space reads, by address (/dev/port and inb).
    std::map<std::uint16_t, std::uint8_t> io;

    int open(const char* path, int flags) override {
        // Any access mode other than O_RDWR is recorded as O_RDONLY.
        std::string flag_text = (flags & O_ACCMODE) == O_RDWR ? "O_RDWR" : "O_RDONLY";
        if (flags & O_CLOEXEC) {
            flag_text += "|O_CLOEXEC";
        }
        if (flags & O_NONBLOCK) {
            flag_text += "|O_NONBLOCK";
        }
        calls.push_back("open " + std::string(path) + " " + flag_text);
        // A refused open uses up no descriptor number, so the next one that succeeds still gets
        // the number a test expects.
        if (const auto e = open_errors.find(path); e != open_errors.end()) {
            errno = e->second;
            return -1;
        }
        fd_paths_[next_fd_] = path;
        return next_fd_++;
    }
    int close(int fd) override {
        calls.push_back("close " + std::to_string(fd));
        // Erasing the entry makes a second close of the same descriptor fail with EBADF instead of
        // passing unnoticed.
        return fd_paths_.erase(fd) == 1 ? 0 : (errno = EBADF, -1);
    }
    // Never fails: a descriptor that was closed or never opened is also answered as the character
    // device, because only a path listed in inodes selects the plain file branch.
    int fstat(int fd, struct stat* st) override {
        calls.push_back("fstat " + std::to_string(fd));
        *st = {};
        if (const auto path = fd_paths_.find(fd);
            path != fd_paths_.end() && inodes.count(path->second) == 1) {
            // A plain file (the raw I/O lock) on device 0:26.
            st->st_mode = S_IFREG | 0644;
            st->st_dev = makedev(0, 0x1a);
            st->st_ino = inodes.at(path->second);
            return 0;
        }
        st->st_mode = S_IFCHR | 0660;
        st->st_rdev = makedev(device_major, static_cast<unsigned>(device_minor));
        return 0;
    }
    std::optional<std::string> read_text_file(const std::string& path) override {
        calls.push_back("read " + path);
        const auto f = files.find(path);
        if (f == files.end()) {
            errno = ENOENT;
            return std::nullopt;
        }
        return f->second;
    }
    ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) override {
        calls.push_back("pread " + std::to_string(fd) + " @" + hex(static_cast<unsigned>(offset)));
        // Looked up before the size check, so a read of the wrong size counts as a use too.
        if (fails("pread")) {
            return -1;
        }
        // The registers are one byte wide, so any other size is refused. With base-addr text
        // "888", which is 0x378, the control register is read at offset 0x37A and comes from
        // io[0x37A].
        if (size != 1) {
            errno = EINVAL;
            return -1;
        }
        *static_cast<std::uint8_t*>(buffer) = io_read(static_cast<std::uint16_t>(offset));
        return 1;
    }
    int ioctl(int fd, unsigned long request, void* argument) override {
        const std::string name = ioctl_name(request);
        std::string line = "ioctl " + std::to_string(fd) + " " + name;
        // The argument is an int for PPDATADIR and a single byte for the register requests. It is
        // dereferenced only once the request is known, so requests that carry no argument may pass
        // null.
        auto* byte = static_cast<unsigned char*>(argument);
        auto* number = static_cast<int*>(argument);
        if (request == PPDATADIR) {
            line += " " + std::to_string(*number);
        } else if (request == PPWDATA || request == PPWCONTROL) {
            line += " " + hex(*byte);
        }
        calls.push_back(line);
        // Must come before the registers change: a refused PPDATADIR leaves `reversed` as it was,
        // which tests rely on. Ask once per call, since asking also counts the use.
        if (fails(name)) {
            return -1;
        }
        if (request == PPDATADIR) {
            reversed = *number != 0;
        } else if (request == PPWDATA) {
            data = *byte;
        } else if (request == PPWCONTROL) {
            control = *byte;
        } else if (request == PPRSTATUS) {
            *byte = status;
        } else if (request == PPRCONTROL) {
            *byte = control; // the driver's copy, not the lines
        } else if (request == PPRDATA) {
            *byte = data;
        }
        return 0;
    }

    // Success grants nothing here: inb and outb work without it, so only the recorded order shows
    // that permission was asked for first.
    int ioperm(unsigned long from, unsigned long count, int on) override {
        calls.push_back("ioperm " + hex(static_cast<unsigned>(from)) + " " + std::to_string(count) +
                        " " + std::to_string(on));
        return fails("ioperm") ? -1 : 0;
    }
    std::uint8_t inb(std::uint16_t port) override {
        calls.push_back("inb " + hex(port));
        return io_read(port);
    }
    void outb(std::uint8_t value, std::uint16_t port) override {
        calls.push_back("outb " + hex(value) + " " + hex(port));
        // A later inb or pread of the same address returns this byte; the data and control fields
        // stay as they are.
        io[port] = value;
    }

    // The raw port's lock and the messages about a refused device.
    // Folders by path, for list_folder (/proc/sys/dev/parport/parport0/devices).
    std::map<std::string, std::vector<std::string>> folders;
    // Nodes by path, for stat: a character device's owner, group and mode.
    struct Node {
        mode_t mode = S_IFCHR | 0660;
        uid_t uid = 0;
        // Matches the "lp" entry in group_names, so a default node belongs to root and lp.
        gid_t gid = 7;
        unsigned major = 99;
        unsigned minor = 0;
    };
    std::map<std::string, Node> nodes;
    std::map<uid_t, std::string> user_names = {{0, "root"}};
    std::map<gid_t, std::string> group_names = {{0, "root"}, {7, "lp"}};
    std::set<gid_t> groups;                // the process's groups
    std::set<std::string> locked_by_other; // lock files another process holds
    std::set<std::string> read_only;       // paths that refuse O_RDWR with EACCES
    pid_t pid = 4242;

    // Shares the descriptor numbering with open(). A path in both read_only and open_errors gets
    // EACCES, as read_only is checked first.
    int open_or_create(const char* path, int flags, mode_t mode) override {
        char line[32];
        // Four octal digits at least, so 0644 is recorded as " 0644".
        std::snprintf(line, sizeof line, " %04o", static_cast<unsigned>(mode));
        calls.push_back("create " + std::string(path) +
                        ((flags & O_NOFOLLOW) ? " O_NOFOLLOW" : "") + line);
        if (read_only.contains(path)) {
            errno = EACCES;
            return -1;
        }
        if (const auto e = open_errors.find(path); e != open_errors.end()) {
            errno = e->second;
            return -1;
        }
        fd_paths_[next_fd_] = path;
        return next_fd_++;
    }
    int stat(const char* path, struct stat* st) override {
        calls.push_back("stat " + std::string(path));
        const auto n = nodes.find(path);
        if (n == nodes.end()) {
            errno = ENOENT;
            return -1;
        }
        *st = {};
        st->st_mode = n->second.mode;
        st->st_uid = n->second.uid;
        st->st_gid = n->second.gid;
        // Taken from the node itself, not from device_major and device_minor, so a test that
        // changes one must change the other if stat and fstat are to agree.
        st->st_rdev = makedev(n->second.major, n->second.minor);
        return 0;
    }
    int flock(int fd, int operation) override {
        // Any operation other than a non-blocking exclusive lock, unlocking included, is recorded
        // as "?".
        calls.push_back("flock " + std::to_string(fd) +
                        (operation == (LOCK_EX | LOCK_NB) ? " LOCK_EX|LOCK_NB" : " ?"));
        if (fails("flock")) {
            return -1;
        }
        const auto p = fd_paths_.find(fd);
        if (p != fd_paths_.end() && locked_by_other.contains(p->second)) {
            errno = EWOULDBLOCK;
            return -1;
        }
        return 0;
    }
    int ftruncate(int fd, off_t length) override {
        // Recorded only; the text in `files` stays until pwrite replaces it.
        calls.push_back("ftruncate " + std::to_string(fd) + " " + std::to_string(length));
        return 0;
    }
    ssize_t pwrite(int fd, const void* buffer, std::size_t size, off_t offset) override {
        const std::string text(static_cast<const char*>(buffer), size);
        calls.push_back("pwrite " + std::to_string(fd) + " @" + std::to_string(offset) + " " +
                        text);
        if (const auto p = fd_paths_.find(fd); p != fd_paths_.end()) {
            // Replaces the whole text whatever the offset, so read_text_file on the same path then
            // returns just these bytes. An unknown descriptor stores nothing but still reports
            // success.
            files[p->second] = text;
        }
        return static_cast<ssize_t>(size);
    }
    // Leaves no line in `calls`, and neither do user_name, group_name and in_group, so expected
    // sequences must not list them.
    pid_t getpid() override { return pid; }
    std::optional<std::vector<std::string>> list_folder(const std::string& path) override {
        calls.push_back("list " + path);
        const auto f = folders.find(path);
        if (f == folders.end()) {
            errno = ENOENT;
            return std::nullopt;
        }
        return f->second;
    }
    std::string user_name(uid_t user) override {
        const auto n = user_names.find(user);
        // An id without a name gives an empty string, not an error.
        return n == user_names.end() ? "" : n->second;
    }
    std::string group_name(gid_t group) override {
        const auto n = group_names.find(group);
        return n == group_names.end() ? "" : n->second;
    }
    bool in_group(gid_t group) override { return groups.contains(group); }

    // The calls recorded since the last look, and then forgets them.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    // Two digits is a minimum, not a limit: 4 becomes "0x04" and 0x37A stays "0x37A". Expected
    // lines in tests depend on this form.
    static std::string hex(unsigned value) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%02X", value);
        return text;
    }

private:
    bool fails(const std::string& name) {
        // Counted even when no failure is arranged, so uses made before a test adds one count
        // towards `from`. After an open that sent PPDATADIR once, the next is use 2.
        const int use = ++uses_[name];
        const auto f = failures.find(name);
        if (f == failures.end() || use < f->second.from) {
            return false;
        }
        errno = f->second.error_number;
        return true;
    }
    std::uint8_t io_read(std::uint16_t address) const {
        const auto v = io.find(address);
        // An address no test has set reads as all ones.
        return v == io.end() ? 0xFF : v->second;
    }
    // The name serves both as the text of the recorded line and as the key into `failures`, so
    // changing a spelling here breaks both.
    static std::string ioctl_name(unsigned long request) {
        switch (request) {
        case PPEXCL:
            return "PPEXCL";
        case PPCLAIM:
            return "PPCLAIM";
        case PPRELEASE:
            return "PPRELEASE";
        case PPDATADIR:
            return "PPDATADIR";
        case PPWDATA:
            return "PPWDATA";
        case PPRDATA:
            return "PPRDATA";
        case PPWCONTROL:
            return "PPWCONTROL";
        case PPRCONTROL:
            return "PPRCONTROL";
        case PPRSTATUS:
            return "PPRSTATUS";
        default:
            return "ioctl?" + std::to_string(request);
        }
    }

    // 0 to 2 are the standard streams. Numbers are never reused, so the first file opened is 3 and
    // the second 4 even if the first was closed in between.
    int next_fd_ = 3;
    std::map<int, std::string> fd_paths_;
    // Lasts as long as the object: take() clears the recorded lines but not these counts.
    std::map<std::string, int> uses_;
};

} // namespace tarvello::testing
