/*
 * Gives each test a fresh folder, plain helpers to write, read and stat files in it, and a
 * recording set of I/O calls. SetUp fills `dir` before the test body runs, and `path` builds names
 * from it, so a derived fixture with its own SetUp must call this one first.
 */
#pragma once

// The data-file tests' fixture: a folder of the test's own and file helpers.

#include "image/formats/data_file.h"

#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace tarvello::data_file_testing {
namespace fs = std::filesystem;

// A file that can't be opened reads as empty, so an empty result doesn't prove the file exists.
inline std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Masks off the file type and keeps the permission, set-id and sticky bits: 0100644 gives 0644.
// EXPECT is used since ASSERT can't return from a non-void function; a failed stat yields 0.
inline mode_t mode_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty()) << "mkdtemp failed";
        dir = folder.path();
        // Open to all, so an unprivileged child reaches the files inside.
        ::chmod(dir.c_str(), 0777);
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    std::set<std::string> entries(const std::string& folder) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    testing::TempFolder folder{"tarvello-buffer"};
    std::string dir;
};

// An I/O table that passes every call on to the system and notes the sizes.
struct RecordingIo {
    std::vector<std::size_t> reads;
    std::vector<std::size_t> writes;
    // The lambdas hold `this`, so the recorder must stay in place and outlive the table.
    DataFileIo io() {
        DataFileIo io = DataFileIo::system();
        io.read = [this](int fd, void* buf, std::size_t count) {
            // Notes the size asked for, before the call, so short and failed reads count too.
            reads.push_back(count);
            return ::read(fd, buf, count);
        };
        io.write = [this](int fd, const void* buf, std::size_t count) {
            writes.push_back(count);
            return ::write(fd, buf, count);
        };
        return io;
    }
};

} // namespace tarvello::data_file_testing
