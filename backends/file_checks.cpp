/*
 * Checks that an output path can be written before any work is spent on it, and replaces a file so
 * that its name holds either the old bytes or all the new ones. Both public functions report by
 * return value: an empty string means success, other text is the message for the user. They share
 * the link-following helper, so both look at the folder of the real target.
 */
#include "backends/file_checks.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvello {

namespace {

std::string system_reason(const std::string& path, const char* what, int error_number) {
    return path + ": " + what + ": " + std::strerror(error_number);
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO (named pipe)";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

// The file a path names once every symbolic link on the way is followed;
// the path itself when it does not exist yet (its folder is followed).
std::string link_target(const std::string& path) {
    // With an error code passed in, a failed lookup does not throw; the path then comes back
    // unresolved.
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : resolved.string();
}

} // namespace

std::string check_output_file(const std::string& path, const std::string& role) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            return path + ": " + role + " is " + kind_of(st.st_mode) + ", not a file";
        }
        return {};
    }
    if (errno != ENOENT) {
        return system_reason(path, role.c_str(), errno);
    }
    // It does not exist: its folder must, or the file could never be made.
    std::string folder = std::filesystem::path(link_target(path)).parent_path().string();
    // A bare name such as chip.bin can have no parent part, which means the current directory.
    if (folder.empty()) {
        folder = ".";
    }
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) {
        return path + ": " + role + ": the folder " + folder + " does not exist";
    }
    if (!S_ISDIR(dir.st_mode)) {
        return path + ": " + role + ": " + folder + " is not a folder";
    }
    return {};
}

std::string write_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // rename() replaces a link itself, not what it points to, so the link is followed first and
    // survives.
    const std::string target = link_target(path);
    std::string folder = std::filesystem::path(target).parent_path().string();
    if (folder.empty()) {
        folder = ".";
    }
    // For /tmp/a.bin this gives /tmp/.a.bin.XXXXXX. Staying in the target's folder matters because
    // rename() cannot cross file systems. mkostemp overwrites the X's in place, so the string then
    // holds the real name.
    std::string temporary =
        folder + "/." + std::filesystem::path(target).filename().string() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return system_reason(temporary, "cannot create", errno);
    }
    // mkstemp makes the file 0600; the image keeps the mode it had, or gets
    // the usual one for a new file.
    mode_t mode = 0;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int error_number = 0;
    const char* what = "cannot write";
    if (::fchmod(fd, mode) != 0) {
        error_number = errno;
        what = "cannot set the permissions of";
    }
    std::size_t done = 0;
    // A write may take fewer bytes than asked: after 4096 of 65536, the next starts at offset 4096
    // with 61440 left.
    while (error_number == 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error_number = errno;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    // The data must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    if (error_number == 0 && ::fsync(fd) != 0) {
        error_number = errno;
    }
    // The descriptor is closed after a failure too, but the first error is the one reported.
    if (::close(fd) != 0 && error_number == 0) {
        error_number = errno;
    }
    if (error_number == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error_number = errno;
        ::unlink(temporary.c_str());
        return system_reason(target, "cannot replace", error_number);
    }
    if (error_number != 0) {
        ::unlink(temporary.c_str());
        return system_reason(temporary, what, error_number);
    }
    return {};
}

} // namespace tarvello
