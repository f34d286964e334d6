#include "image/formats/checksum.h"
#include "image/formats/image_file.h"

#include "tests/child_process.h"
#include "tests/image/data_file_fixture.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace tarvello {
namespace {

namespace fs = std::filesystem;
using data_file_testing::read_file;
using data_file_testing::write_file;
using testing::pattern;

// The record files' text, written as it stands.
void write_file(const std::string& path, const std::string& text) {
    data_file_testing::write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Runs a tool from outside the project (srec_cat, objcopy); its output
// goes to a log in the test's folder so a failure can show it.
void run_tool(const std::string& command, const std::string& log) {
    const std::string full = command + " >'" + log + "' 2>&1";
    ASSERT_EQ(std::system(full.c_str()), 0) << command << "\n"
                                            << [&] {
                                                   const auto text = read_file(log);
                                                   return std::string(text.begin(), text.end());
                                               }();
}

// A folder of the test's own, as the data-file tests have it, and the
// quoting the tools' command lines need.
class ImageFileTest : public data_file_testing::DataFileTest {
protected:
    std::string quoted(const std::string& name) const { return "'" + path(name) + "'"; }
};

// Records that start above 0 or leave a gap: the bytes no record covers
// are 0xFF, and data_size runs to the highest address.
TEST_F(ImageFileTest, BytesNoRecordCoversAreErased) {
    write_file(path("part.bin"), std::vector<std::uint8_t>{1, 2, 3, 4});
    run_tool("srec_cat " + quoted("part.bin") + " -binary -offset 0x100 " + quoted("part.bin") +
                 " -binary -offset 0x1FFC -o " + quoted("part.hex") + " -intel",
             path("tool.log"));
    const LoadResult loaded = load_image_file(path("part.hex"));
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    ASSERT_EQ(loaded.data_size(), 0x2000);
    std::vector<std::uint8_t> expected(0x2000, 0xFF);
    for (std::size_t i = 0; i < 4; ++i) {
        expected[0x100 + i] = static_cast<std::uint8_t>(i + 1);
        expected[0x1FFC + i] = static_cast<std::uint8_t>(i + 1);
    }
    EXPECT_EQ(loaded.bytes, expected);
    EXPECT_EQ(loaded.record_count, 2);
    EXPECT_EQ(loaded.summary(), "Intel HEX, 2 records, 0x0100\u20130x1FFF");
}

TEST_F(ImageFileTest, SaveFormatFollowsTheNameWhenNotChosen) {
    const auto image = pattern(32);
    struct Case {
        const char* name;
        char first; // first byte of the file
    };
    for (const Case& c :
         {Case{"x.HEX", ':'}, Case{"x.ihx", ':'}, Case{"x.s19", 'S'}, Case{"x.s28", 'S'},
          Case{"x.s37", 'S'}, Case{"x.srec", 'S'}, Case{"x.mot", 'S'},
          Case{"x.dat", char(image[0])}, Case{"x.bin", char(image[0])},
          Case{"romimage", char(image[0])}, Case{"dotted.hex.d/rom", char(image[0])}}) {
        SCOPED_TRACE(c.name);
        fs::create_directories(path("dotted.hex.d"));
        ASSERT_TRUE(save_image_file(path(c.name), image.data(), 32, ImageFormat::detect).ok());
        const auto bytes = read_file(path(c.name));
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(static_cast<char>(bytes[0]), c.first);
        const LoadResult loaded = load_image_file(path(c.name));
        EXPECT_EQ(loaded.bytes, image);
    }
}

// A known extension decides the format; only a name that says nothing is
// sniffed, and only then does a refusal carry the way out (load it raw).
TEST_F(ImageFileTest, TheNameDecidesTheFormatTheContentOnlyWhereItSaysNothing) {
    const std::string hex = ":0400000078C30000C1\n:00000001FF\n";
    const std::string srec = "S1070000C30000C372\nS9030000FC\n";
    const struct {
        const char* name;
        std::string text;
        LoadStatus status;
        ImageFormat format; // as loaded, when it loads
        bool from_content;
        const char* reason_start; // a refusal's reason
    } cases[] = {
        {"page.hex", "<!DOCTYPE html>\n<html><body>404 Not Found</body></html>\n",
         LoadStatus::format_error, ImageFormat::intel_hex, false, "line 1: "},
        {"xa.hex", "; built by xa\n" + hex, LoadStatus::format_error, ImageFormat::intel_hex, false,
         "line 1: "},
        {"z80.bin", ":\x2A\x00\xC9", LoadStatus::ok, ImageFormat::raw, false, ""},
        {"s1.ROM", "S1\x00\x10", LoadStatus::ok, ImageFormat::raw, false, ""},
        {"image.img", hex, LoadStatus::ok, ImageFormat::raw, false, ""},
        {"prom.mcs", hex, LoadStatus::ok, ImageFormat::intel_hex, false, ""},
        {"prom.ihex", hex, LoadStatus::ok, ImageFormat::intel_hex, false, ""},
        {"prom.sx", srec, LoadStatus::ok, ImageFormat::motorola_srecord, false, ""},
        {"monitor", hex, LoadStatus::ok, ImageFormat::intel_hex, true, ""},
        {"monitor.out", srec, LoadStatus::ok, ImageFormat::motorola_srecord, true, ""},
        {"code", "\x3E\x01", LoadStatus::ok, ImageFormat::raw, true, ""},
        {"broken", ":04000000", LoadStatus::format_error, ImageFormat::intel_hex, true, "line 1: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path(c.name), c.text);
        const LoadResult loaded = load_image_file(path(c.name));
        EXPECT_EQ(loaded.status, c.status) << loaded.reason;
        EXPECT_EQ(loaded.format_from_content, c.from_content);
        if (c.status == LoadStatus::ok) {
            EXPECT_EQ(loaded.format, c.format);
            if (c.format == ImageFormat::raw) {
                EXPECT_EQ(loaded.bytes, std::vector<std::uint8_t>(c.text.begin(), c.text.end()));
            }
        } else {
            EXPECT_TRUE(loaded.bytes.empty());
            EXPECT_TRUE(loaded.reason.starts_with(c.reason_start)) << loaded.reason;
        }
    }
}

TEST_F(ImageFileTest, TooLargeFiles) {
    // Raw bytes past 64K, found from the content or named.
    write_file(path("big.bin"), pattern(65537));
    for (const ImageFormat format : {ImageFormat::detect, ImageFormat::raw}) {
        const LoadResult loaded = load_image_file(path("big.bin"), format);
        EXPECT_EQ(loaded.status, LoadStatus::too_large);
        EXPECT_EQ(loaded.message(), "File is larger than 64K!");
    }
    // A HEX file longer than 64K of text is fine: that is what a full 27512
    // image takes.
    const auto full = pattern(65536);
    ASSERT_TRUE(save_image_file(path("full.hex"), full.data(), 65536, ImageFormat::intel_hex).ok());
    EXPECT_GT(fs::file_size(path("full.hex")), 65536u);
    EXPECT_EQ(load_image_file(path("full.hex")).bytes, full);
}

// Under a file-size limit (ulimit -f) smaller than the record text: a save
// fails with the reason and keeps the old file, and a load, which writes no
// file, still works. In a child, where the limit cannot touch the test
// runner; it starts as the programs do, which keeps SIGXFSZ from killing it.
TEST_F(ImageFileTest, RecordFilesUnderAFileSizeLimit) {
    const auto old_image = pattern(100, 1);
    const auto image = pattern(8192, 2);
    for (const auto& [name, format] : {std::pair{"chip.hex", ImageFormat::intel_hex},
                                       std::pair{"chip.s19", ImageFormat::motorola_srecord}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(save_image_file(path(name), old_image.data(), 100, format).ok());
        const auto old_file = read_file(path(name));
        ASSERT_TRUE(save_image_file(path("big.txt"), image.data(), 8192, format).ok());
        const std::string file = path(name);
        const std::string big = path("big.txt");
        const auto text = testing::run_in_child(
            [&] {
                ignore_file_size_signal();
                const rlimit limit{4096, 4096};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                const LoadResult loaded = load_image_file(big);
                return save_image_file(file, image.data(), 8192, format).message() + "|" +
                       (loaded.ok() && loaded.bytes == image ? "loaded" : loaded.message());
            },
            false);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, "Save error: File too large|loaded");
        EXPECT_EQ(read_file(file), old_file);
        fs::remove(big);
        EXPECT_EQ(entries(dir), std::set<std::string>{name});
        fs::remove(file);
    }
}

TEST_F(ImageFileTest, SummaryOfALoad) {
    write_file(path("raw.dat"), pattern(100));
    EXPECT_EQ(load_image_file(path("raw.dat")).summary(), "Raw binary, 100 bytes");
    write_file(path("one.hex"), ":0400100001020304E2\n:00000001FF\n");
    EXPECT_EQ(load_image_file(path("one.hex")).summary(),
              "Intel HEX, 1 record, 0x0010\u20130x0013");
    write_file(path("none.s19"), "S9030000FC\n");
    EXPECT_EQ(load_image_file(path("none.s19")).summary(), "Motorola S-record, 0 records");
}

// Expected values from zlib (python3 -c "import zlib; zlib.crc32(...)") and
// srec_cat -crc32-l-e, the SHA-1 from sha1sum, worked out once and kept here;
// tests/cli checks the SHA-1 against sha1sum afresh.
TEST(Checksums, AgreeWithOtherTools) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ImageChecksums expected;
        std::string text;
    };
    const std::string digits = "123456789";
    std::vector<std::uint8_t> all(65536);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::uint8_t>(i);
    }
    std::vector<std::uint8_t> tarvello;
    for (int i = 0; i < 1024; ++i) {
        tarvello.insert(tarvello.end(), {'T', 'a', 'r', 'v', 'e', 'l', 'l', 'o'});
    }
    const Case cases[] = {
        // The SHA-1 of nothing and of "abc" are the standard's own test
        // vectors; the others are what sha1sum gives.
        {"nothing",
         {},
         {0x00000000, 0x0000},
         "CRC-32 00000000, SHA-1 da39a3ee5e6b4b0d3255bfef95601890afd80709, sum 0000"},
        {"abc",
         {'a', 'b', 'c'},
         {0x352441C2, 0x0126},
         "CRC-32 352441C2, SHA-1 a9993e364706816aba3e25717850c26c9cd0d89d, sum 0126"},
        {"check string",
         {digits.begin(), digits.end()},
         {0xCBF43926, 0x01DD},
         "CRC-32 CBF43926, SHA-1 f7c3bc1d808e04732adf679965ccc34ca7ae3441, sum 01DD"},
        {"srec_cat -generate 0 0x2000 -repeat-string Tarvello",
         tarvello,
         {0x2F9D07DD, 0x2400},
         "CRC-32 2F9D07DD, SHA-1 0e65de4e2a7b63b21f70b820a1afb04a62b99643, sum 2400"},
        {"0..255 over 64K (the sum wraps)",
         all,
         {0xB11DE6A1, 0x8000},
         "CRC-32 B11DE6A1, SHA-1 f04977267a391b2c8f7ad8e070f149bc19b0fc25, sum 8000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageChecksums got =
            image_checksums(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()));
        EXPECT_EQ(got.crc32, c.expected.crc32);
        EXPECT_EQ(got.sum16, c.expected.sum16);
        EXPECT_EQ(checksum_text(got), c.text);
    }
}

} // namespace
} // namespace tarvello
