#include "operations/file_checks.h"

#include "image/formats/data_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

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
    // For a dangling link that is the folder of the file the link names,
    // where the write-back will make it.
    int error = 0;
    const std::string target = save_target_path(path, error);
    if (error != 0) {
        return system_reason(path, role.c_str(), error);
    }
    const std::filesystem::path parent = std::filesystem::path(target).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) {
        return path + ": " + role + ": the folder " + folder + " does not exist";
    }
    if (!S_ISDIR(dir.st_mode)) {
        return path + ": " + role + ": " + folder + " is not a folder";
    }
    return {};
}

} // namespace tarvello
