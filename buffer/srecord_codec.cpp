#include "buffer/srecord_codec.h"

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

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

inline constexpr std::int32_t image_limit = 65536;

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

// A file in memory that the library can open by name: it reads and writes
// only named files, and the text must neither come from nor go to the
// user's path directly (the load has already read and checked the file; the
// save writes through the atomic save).
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("tarvello-records", MFD_CLOEXEC)) {
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        name_ = "/proc/self/fd/" + std::to_string(fd_);
        // The library would end the program should it fail to open the name
        // for writing, so make sure here that the name works.
        const int probe = ::open(name_.c_str(), O_RDWR | O_CLOEXEC);
        if (probe < 0) {
            error_ = errno;
            return;
        }
        ::close(probe);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    // 0 when the file can be used, otherwise the errno.
    int error() const { return error_; }
    const std::string& name() const { return name_; }

    int write(const std::vector<std::uint8_t>& bytes) {
        std::size_t position = 0;
        while (position < bytes.size()) {
            const ssize_t done = ::write(fd_, bytes.data() + position, bytes.size() - position);
            if (done < 0 && errno == EINTR) {
                continue;
            }
            if (done <= 0) {
                return done < 0 ? errno : ENOSPC;
            }
            position += static_cast<std::size_t>(done);
        }
        return 0;
    }

    int read_all(std::vector<std::uint8_t>& bytes) const {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            return errno;
        }
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t position = 0;
        while (position < bytes.size()) {
            const ssize_t got = ::pread(fd_, bytes.data() + position, bytes.size() - position,
                                        static_cast<off_t>(position));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return got < 0 ? errno : EIO;
            }
            position += static_cast<std::size_t>(got);
        }
        return 0;
    }

private:
    int fd_ = -1;
    int error_ = 0;
    std::string name_;
};

// The library's messages read "<file name>: <line>: <text>"; the file name
// is the memory file's and means nothing to the user.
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
    ImageBuilder() : bytes_(image_limit, 0xFF), filled_(image_limit, false) {}

    // Empty, or why the record cannot be taken.
    std::string add(const srecord::record& record) {
        const std::uint64_t start = record.get_address();
        const std::size_t length = record.get_length();
        ++records_;
        if (length == 0) {
            return {};
        }
        if (start + length > static_cast<std::uint64_t>(image_limit)) {
            char text[80];
            std::snprintf(text, sizeof text, "data at address 0x%04llX is beyond 64K",
                          static_cast<unsigned long long>(std::max<std::uint64_t>(
                              start, static_cast<std::uint64_t>(image_limit))));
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
    std::int32_t first_ = image_limit;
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
    MemoryFile file;
    if (file.error() != 0) {
        return failure(LoadStatus::io_error, errno_text(file.error()));
    }
    if (const int error = file.write(text); error != 0) {
        return failure(LoadStatus::io_error, errno_text(error));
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
    MemoryFile file;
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
        // memory file (memory exhausted) or an address beyond 16 bits,
        // which the image never has.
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
    if (const int error = file.read_all(encoded.text); error != 0) {
        encoded.error = errno_text(error);
        encoded.text.clear();
    }
    return encoded;
}

} // namespace tarvello
