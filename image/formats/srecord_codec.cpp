#include "image/formats/srecord_codec.h"

#include <srecord/input/file.h>
#include <srecord/input/file/intel.h>
#include <srecord/output/file.h>
#include <srecord/output/file/intel.h>
#include <srecord/quit.h>
#include <srecord/record.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Debian's libsrecord-dev ships the library's Motorola S-record classes but
// not their headers. The two factory functions below are declared exactly
// as the library's own headers declare them (same name, same parameters),
// which is all the linker needs; the objects they return are used through
// the input and output base classes only.
namespace srecord {
class input_file_motorola {
public:
    static input_file::pointer create(const std::string& file_name);
};
class output_file_motorola {
public:
    static output::pointer create(const std::string& file_name);
};
} // namespace srecord

namespace tarvello {

namespace {

std::string errno_text(int error) {
    return std::generic_category().message(error);
}

std::string format_text(const char* format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The library reports a bad file by calling its quit object, whose default
// prints the message and ends the process with exit(). This one keeps the
// message and throws instead, so a bad file becomes a message in the window.
// Warnings are kept too: which of them refuse a file is decided afterwards.
class ThrowingQuit : public srecord::quit {
public:
    struct Failure {
        std::string text;
    };

    std::vector<std::string> warnings;

    // Every report arrives here, warnings as "<file>: <line>: warning: <text>".
    void message_v(const char* format, va_list arguments) override {
        std::string text = format_text(format, arguments);
        if (text.find(": warning: ") != std::string::npos) {
            warnings.push_back(std::move(text));
        } else {
            last_message_ = std::move(text);
        }
    }
    // Called after message_v by every fatal error; must not return.
    void exit(int) override { throw Failure{last_message_}; }

private:
    std::string last_message_;
};

// A pipe that stands in for a file: the library reads and writes only
// files it opens by name, so it gets one end of the pipe by its
// /proc/self/fd name, and a thread of ours works the other end, feeding
// the text in or taking the records out. The text must neither come from
// nor go to the user's path directly (the load has already read and
// checked the file; the save writes through the atomic save). A pipe and
// not a file in memory: every write to a file counts against the
// process's file-size limit (ulimit -f), and the library's output, which
// takes no quit handler, ends the program when a write fails. The user's
// file is written afterwards by the save, which reports the limit as
// "File too large" whatever the format.
class LibraryPipe {
public:
    enum class Direction { library_reads, library_writes };

    // With library_reads the thread feeds `text`, which must outlive the
    // pipe; with library_writes it collects what the library writes.
    LibraryPipe(Direction direction, const std::vector<std::uint8_t>* text)
        : direction_(direction), feed_(text) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            error_ = errno;
            return;
        }
        read_fd_ = ends[0];
        write_fd_ = ends[1];
        const bool reads = direction == Direction::library_reads;
        name_ = "/proc/self/fd/" + std::to_string(reads ? read_fd_ : write_fd_);
        // The library would end the program should it fail to open the
        // name, so make sure here that the name works. The other end is
        // open, so neither direction blocks.
        const int probe = ::open(name_.c_str(), (reads ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
        if (probe < 0) {
            error_ = errno;
            return;
        }
        ::close(probe);
        try {
            worker_ = std::thread([this] {
                if (direction_ == Direction::library_reads) {
                    feed();
                } else {
                    collect();
                }
            });
        } catch (const std::system_error& failed) {
            error_ = failed.code().value();
        }
    }
    LibraryPipe(const LibraryPipe&) = delete;
    LibraryPipe& operator=(const LibraryPipe&) = delete;
    ~LibraryPipe() {
        finish();
        close_fd(read_fd_);
        close_fd(write_fd_);
    }

    // 0 when the pipe can be used, otherwise the errno.
    int error() const { return error_; }
    const std::string& name() const { return name_; }

    // To call once the library has closed its end. Waits for the thread and
    // returns 0 or the errno of a failed transfer. What the library wrote
    // is in text() then.
    int finish() {
        if (direction_ == Direction::library_writes) {
            // The thread reads until no writer is left: the library's end
            // is closed, this one goes now.
            close_fd(write_fd_);
        } else if (worker_.joinable()) {
            // The library may have stopped at a bad line; what it left
            // unread is taken here, so the thread never blocks on a full
            // pipe and gets to its end.
            std::uint8_t scratch[4096];
            while (true) {
                const ssize_t got = ::read(read_fd_, scratch, sizeof scratch);
                if (got > 0 || (got < 0 && errno == EINTR)) {
                    continue;
                }
                break;
            }
        }
        if (worker_.joinable()) {
            worker_.join();
        }
        return transfer_error_;
    }
    std::vector<std::uint8_t>& text() { return collected_; }

private:
    static void close_fd(int& fd) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }

    void feed() {
        std::size_t position = 0;
        while (position < feed_->size()) {
            const ssize_t done =
                ::write(write_fd_, feed_->data() + position, feed_->size() - position);
            if (done < 0 && errno == EINTR) {
                continue;
            }
            if (done <= 0) {
                transfer_error_ = done < 0 ? errno : EIO;
                break;
            }
            position += static_cast<std::size_t>(done);
        }
        // The end of the text: the library reads to here.
        close_fd(write_fd_);
    }

    void collect() {
        std::uint8_t chunk[16384];
        while (true) {
            const ssize_t got = ::read(read_fd_, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                transfer_error_ = errno;
            }
            if (got <= 0) {
                break;
            }
            collected_.insert(collected_.end(), chunk, chunk + got);
        }
    }

    Direction direction_;
    const std::vector<std::uint8_t>* feed_;
    int read_fd_ = -1;
    int write_fd_ = -1;
    int error_ = 0;
    int transfer_error_ = 0;
    std::string name_;
    std::thread worker_;
    std::vector<std::uint8_t> collected_;
};

// The library's messages read "<file name>: <line>: <text>"; the file name
// is the pipe's and means nothing to the user.
std::string user_text(const std::string& message, const std::string& file_name) {
    std::string text = message;
    if (text.starts_with(file_name + ": ")) {
        text.erase(0, file_name.size() + 2);
    }
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        ++digits;
    }
    std::string line;
    if (digits > 0 && text.compare(digits, 2, ": ") == 0) {
        line = "line " + text.substr(0, digits) + ": ";
        text.erase(0, digits + 2);
    }
    if (text.starts_with("warning: ")) {
        text.erase(0, 9);
    }
    return line + text;
}

// The line the library has reached, from its "<file name>: <line>".
int line_of(const srecord::input& input) {
    const std::string where = input.filename_and_line();
    const auto colon = where.find_last_of(':');
    return colon == std::string::npos ? 0 : std::atoi(where.c_str() + colon + 1);
}

// What the library may say about a file that is fine for an EPROM image:
// S-record files without S0 header or S9 end (srec_cat writes none), files
// with more than one start address (types 03 and 05 both), and a file with
// no data at all (only an end record), which is an image of 0 bytes.
bool harmless_warning(const std::string& text) {
    return text.ends_with("no header record") ||
           text.ends_with("no execution start address record") ||
           text.ends_with("redundant execution start address record") ||
           text.ends_with("file contains no data");
}

// The bytes the data records give, as they come, with the checks the
// library leaves to its user.
class ImageBuilder {
public:
    ImageBuilder() : bytes_(data_file_max_size, 0xFF), filled_(data_file_max_size, false) {}

    // Empty, or why the record cannot be taken.
    std::string add(const srecord::record& record) {
        const std::uint64_t start = record.get_address();
        const std::size_t length = record.get_length();
        ++records_;
        if (length == 0) {
            return {};
        }
        if (start + length > static_cast<std::uint64_t>(data_file_max_size)) {
            char text[80];
            std::snprintf(text, sizeof text, "data at address 0x%04llX is beyond 64K",
                          static_cast<unsigned long long>(std::max<std::uint64_t>(
                              start, static_cast<std::uint64_t>(data_file_max_size))));
            return text;
        }
        for (std::size_t i = 0; i < length; ++i) {
            const auto address = static_cast<std::size_t>(start + i);
            const auto value = static_cast<std::uint8_t>(record.get_data(i));
            if (filled_[address] && bytes_[address] != value) {
                char text[96];
                std::snprintf(text, sizeof text,
                              "address 0x%04zX is given twice, as %02X and as %02X", address,
                              bytes_[address], value);
                return text;
            }
            bytes_[address] = value;
            filled_[address] = true;
        }
        first_ = std::min(first_, static_cast<std::int32_t>(start));
        last_ = std::max(last_, static_cast<std::int32_t>(start + length - 1));
        return {};
    }

    void finish(LoadResult& result) {
        bytes_.resize(static_cast<std::size_t>(last_ + 1));
        result.bytes = std::move(bytes_);
        result.record_count = records_;
        result.first_address = last_ >= 0 ? first_ : 0;
        result.last_address = last_;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<bool> filled_;
    int records_ = 0;
    std::int32_t first_ = data_file_max_size;
    std::int32_t last_ = -1;
};

LoadResult failure(LoadStatus status, std::string reason) {
    LoadResult result;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

// The first line after line `line` that holds more than blanks, or 0.
int text_after_line(const std::vector<std::uint8_t>& text, int line) {
    int current = 1;
    for (const std::uint8_t c : text) {
        if (c == '\n') {
            ++current;
        } else if (current > line && c != ' ' && c != '\t' && c != '\r') {
            return current;
        }
    }
    return 0;
}

} // namespace

LoadResult decode_records(const std::vector<std::uint8_t>& text, ImageFormat format) {
    const bool intel = format == ImageFormat::intel_hex;
    LibraryPipe file(LibraryPipe::Direction::library_reads, &text);
    if (file.error() != 0) {
        return failure(LoadStatus::io_error, errno_text(file.error()));
    }

    ImageBuilder builder;
    ThrowingQuit quit;
    std::string fatal;
    int end_line = 0;
    {
        const srecord::input::pointer input =
            intel ? srecord::input_file_intel::create(file.name())
                  : srecord::input_file_motorola::create(file.name());
        input->set_quit(quit);
        try {
            srecord::record record;
            while (input->read(record)) {
                if (record.get_type() != srecord::record::type_data) {
                    continue;
                }
                if (const std::string problem = builder.add(record); !problem.empty()) {
                    fatal = "line " + std::to_string(line_of(*input)) + ": " + problem;
                    break;
                }
            }
        } catch (const ThrowingQuit::Failure& failed) {
            // The Intel reader counts a file with only an end record as an
            // error; for an EPROM image it is an image of 0 bytes.
            if (!intel || !failed.text.ends_with("file contains no data")) {
                fatal = user_text(failed.text, file.name());
            }
        }
        end_line = line_of(*input);
    }
    if (const int error = file.finish(); error != 0) {
        return failure(LoadStatus::io_error, errno_text(error));
    }
    // The warnings came before any error, from earlier lines: the first
    // one that matters is the first fault in the file.
    for (const std::string& warning : quit.warnings) {
        if (!harmless_warning(warning)) {
            std::string reason = user_text(warning, file.name());
            if (reason.ends_with("ignoring garbage lines")) {
                reason.replace(reason.size() - 22, 22,
                               intel ? "not an Intel HEX record" : "not an S-record");
            }
            return failure(LoadStatus::format_error, reason);
        }
    }
    if (!fatal.empty()) {
        return failure(LoadStatus::format_error, fatal);
    }
    // The Intel reader stops at the end record and never looks further;
    // records after it would be lost without a word.
    if (intel) {
        if (const int extra = text_after_line(text, end_line); extra > 0) {
            return failure(LoadStatus::format_error,
                           "line " + std::to_string(extra) + ": data after the end record");
        }
    }

    LoadResult result;
    result.format = format;
    builder.finish(result);
    return result;
}

EncodedRecords encode_records(const std::uint8_t* data, std::int32_t size, ImageFormat format) {
    EncodedRecords encoded;
    LibraryPipe file(LibraryPipe::Direction::library_writes, nullptr);
    if (file.error() != 0) {
        encoded.error = errno_text(file.error());
        return encoded;
    }
    const bool intel = format == ImageFormat::intel_hex;
    // An S5 count record is optional and some old loaders choke on it.
    srecord::output_file::enable_data_count(false);
    {
        // The library's output reports its errors through its default quit,
        // which ends the process. What could fail here is writing to the
        // pipe, which a thread of ours empties until the end, or an address
        // beyond 16 bits, which the image never has.
        const srecord::output::pointer output =
            intel ? srecord::output_file_intel::create(file.name())
                  : srecord::output_file_motorola::create(file.name());
        // 16-bit addresses: S1 records, and Intel HEX without the type 04
        // records that only addresses above 64K need.
        output->address_length_set(2);
        output->preferred_block_size_set(16);
        if (!intel) {
            static const char program[] = "Tarvello";
            const srecord::record header(srecord::record::type_header, 0,
                                         reinterpret_cast<const srecord::record::data_t*>(program),
                                         sizeof program - 1);
            output->write_header(&header);
        }
        if (size > 0) {
            output->write_data(0, data, static_cast<std::size_t>(size));
        }
        if (!intel) {
            const srecord::record start(srecord::record::type_execution_start_address, 0);
            output->write_execution_start_address(&start);
        }
        // Going out of scope writes the Intel end record and closes the file.
    }
    if (const int error = file.finish(); error != 0) {
        encoded.error = errno_text(error);
    } else {
        encoded.text = std::move(file.text());
    }
    return encoded;
}

} // namespace tarvello
