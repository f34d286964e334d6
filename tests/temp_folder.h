#pragma once

// Folders of a test's own. The suite runs as root in CI, so a fault in a
// save path that a test drives could replace any file the test names: every
// file, FIFO or device node a test creates lives in a fresh folder made by
// mkdtemp (unique even when ctest runs the programs side by side) and is
// removed with it, so the worst a fault can harm is that folder.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace tarvello::testing {

class TempFolder {
public:
    // Under the system's temporary folder (TMPDIR when set), named
    // `prefix-XXXXXX`. path() is empty when mkdtemp failed.
    explicit TempFolder(const std::string& prefix = "tarvello-test") {
        std::error_code ignored;
        std::string templ =
            (std::filesystem::temp_directory_path(ignored) / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(templ.data()) != nullptr) {
            path_ = templ;
        }
    }
    ~TempFolder() {
        if (path_.empty()) {
            return;
        }
        // A test may have taken write or search permission away from a
        // folder inside; give it back so everything can be removed.
        std::error_code ignored;
        ::chmod(path_.c_str(), 0700);
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
                ::chmod(it->path().c_str(), 0700);
            }
        }
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A FIFO at `path`; empty on success, else the reason.
// The whole content of a file, as bytes in a string; empty when it cannot
// be read.
inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string make_fifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0666) == 0 ? std::string() : std::strerror(errno);
}

// A Unix socket's node at `path`, left behind by a server that is gone;
// empty on success, else the reason.
inline std::string make_socket_node(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return "socket path too long";
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::strerror(errno);
    }
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const std::string why = bound ? std::string() : std::strerror(errno);
    ::close(fd);
    return why;
}

// A character device at `path` with the numbers `major`, `minor`. Only root
// may make device nodes; empty on success, else the reason, which a test
// reports as it skips the case.
inline std::string make_char_device(const std::string& path, unsigned major, unsigned minor) {
    if (::geteuid() != 0) {
        return "making a device node needs root";
    }
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0 ? std::string()
                                                                             : std::strerror(errno);
}

// The null device (1, 3) at `path`: whatever a fault does to it, it
// replaces or writes into nothing but the test's own node.
inline std::string make_null_device(const std::string& path) {
    return make_char_device(path, 1, 3);
}

// The full device (1, 7) at `path`: every write fails with "No space left
// on device", as on a full disk.
inline std::string make_full_device(const std::string& path) {
    return make_char_device(path, 1, 7);
}

// Points HOME and the XDG folders at `folder` (which must exist, mode 0700
// for Qt to take it as the runtime folder), so that what Qt, fontconfig or
// a settings store write there (a runtime folder, caches, settings) stays
// in a test's own folder instead of /tmp or a user's home.
inline void point_home_at(const std::string& folder) {
    ::setenv("HOME", folder.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR"}) {
        ::setenv(name, folder.c_str(), 1);
    }
}

// A home of the test program's own for its lifetime, removed at exit.
// Create it first in main(), before anything reads these variables.
class PrivateHome {
public:
    PrivateHome() : folder_("tarvello-home") {
        if (!folder_.path().empty()) {
            point_home_at(folder_.path());
        }
    }

private:
    TempFolder folder_;
};

} // namespace tarvello::testing
