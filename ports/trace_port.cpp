#include "ports/trace_port.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tarvello {

namespace {

// Written out once this much has gathered: about 580 accesses, one write()
// for each, a small share next to the accesses themselves. Kept small so that
// a run that is killed loses little of its trace.
constexpr std::size_t flush_threshold = 4096;

} // namespace

std::unique_ptr<TracePort> TracePort::open(const std::string& path, std::unique_ptr<Port> inner,
                                           std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        error = path + ": cannot create the trace file: " + std::strerror(errno);
        return nullptr;
    }
    // Writes to a file block as they always do; O_NONBLOCK was for the open.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    // A trace in a file is opened for reading too where the file allows it:
    // the guard process looks at its last byte before it appends a reset.
    // Only a file, and only the one just opened: a FIFO opened for reading
    // would no longer be refused when nothing reads it.
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        const int both = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        struct stat again {};
        if (both >= 0 && ::fstat(both, &again) == 0 && again.st_dev == opened.st_dev &&
            again.st_ino == opened.st_ino) {
            ::close(fd);
            fd = both;
        } else if (both >= 0) {
            ::close(both);
        }
    }
    return std::unique_ptr<TracePort>(new TracePort(path, fd, std::move(inner)));
}

TracePort::TracePort(std::string path, int fd, std::unique_ptr<Port> inner)
    : path_(std::move(path)), fd_(fd), inner_(std::move(inner)) {
    buffer_.reserve(flush_threshold + 16);
}

TracePort::~TracePort() {
    flush();
    ::close(fd_);
}

void TracePort::log(char operation, char reg, std::uint8_t value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const char line[7] = {operation, ' ', reg, ' ', hex[value >> 4], hex[value & 0x0F], '\n'};
    if (stopped_) {
        return;
    }
    buffer_.append(line, sizeof line);
    if (buffer_.size() >= flush_threshold) {
        flush();
    }
}

bool TracePort::flush() {
    if (stopped_) {
        return false;
    }
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // What is on disk is a true start of the trace, cut at a line
            // or inside one: the reader must know where it ends.
            failure_ = std::string("Trace stopped: ") + std::strerror(errno) + " (" + path_ +
                       "); " + std::to_string(on_disk_ + done) +
                       " bytes of it are on disk, the accesses after them are missing";
            stopped_ = true;
            buffer_.clear();
            buffer_.shrink_to_fit();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    on_disk_ += done;
    buffer_.clear();
    return true;
}

void TracePort::write_data(std::uint8_t value) {
    inner_->write_data(value);
    log('W', 'D', value);
}

void TracePort::write_control(std::uint8_t value) {
    inner_->write_control(value);
    log('W', 'C', value);
}

std::uint8_t TracePort::read_data() {
    const std::uint8_t v = inner_->read_data();
    log('R', 'D', v);
    return v;
}

std::uint8_t TracePort::read_status() {
    const std::uint8_t v = inner_->read_status();
    log('R', 'S', v);
    return v;
}

std::uint8_t TracePort::read_control() {
    const std::uint8_t v = inner_->read_control();
    log('R', 'C', v);
    return v;
}

std::string TracePort::error() const {
    return inner_->error();
}

std::string TracePort::take_failure() {
    if (!stopped_ || failure_taken_) {
        return {};
    }
    failure_taken_ = true;
    return failure_;
}

void TracePort::clear_error() {
    inner_->clear_error();
}

} // namespace tarvello
