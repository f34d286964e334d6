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

// Files written by srec_cat and objcopy load to exactly the binary they
// were made from, whether the format is found from the content or named.
TEST_F(ImageFileTest, FilesMadeByOtherToolsLoadToTheirBinary) {
    const auto image = pattern(8192);
    write_file(path("image.bin"), image);
    struct Case {
        const char* name;
        std::string command;
        ImageFormat format;
    };
    const Case cases[] = {
        {"srec_cat.hex",
         "srec_cat " + quoted("image.bin") + " -binary -o " + quoted("srec_cat.hex") + " -intel",
         ImageFormat::intel_hex},
        {"srec_cat.s19",
         "srec_cat " + quoted("image.bin") + " -binary -o " + quoted("srec_cat.s19") + " -motorola",
         ImageFormat::motorola_srecord},
        {"srec_cat.s28",
         "srec_cat " + quoted("image.bin") + " -binary -o " + quoted("srec_cat.s28") +
             " -motorola -address-length=3",
         ImageFormat::motorola_srecord},
        {"crlf.hex",
         "srec_cat " + quoted("image.bin") + " -binary -o " + quoted("crlf.hex") +
             " -intel -line-termination=crlf",
         ImageFormat::intel_hex},
        {"objcopy.hex",
         "objcopy -I binary -O ihex " + quoted("image.bin") + " " + quoted("objcopy.hex"),
         ImageFormat::intel_hex},
        {"objcopy.srec",
         "objcopy -I binary -O srec " + quoted("image.bin") + " " + quoted("objcopy.srec"),
         ImageFormat::motorola_srecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run_tool(c.command, path("tool.log"));
        for (const ImageFormat asked : {ImageFormat::detect, c.format}) {
            const LoadResult loaded = load_image_file(path(c.name), asked);
            ASSERT_TRUE(loaded.ok()) << loaded.message();
            EXPECT_EQ(loaded.format, c.format);
            EXPECT_EQ(loaded.data_size(), 8192);
            EXPECT_EQ(loaded.bytes, image);
            EXPECT_EQ(loaded.first_address, 0);
            EXPECT_EQ(loaded.last_address, 0x1FFF);
        }
    }
}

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

// The program's own HEX and S-record files: loaded again they give the
// same image and size, and srec_cat turns them back into the same binary.
TEST_F(ImageFileTest, SavedRecordsRoundTrip) {
    for (const std::int32_t size : {0, 1, 17, 8192, 65536}) {
        const auto image = pattern(static_cast<std::size_t>(size), 777);
        for (const auto& [name, format, tool_format] :
             {std::tuple{"saved.hex", ImageFormat::intel_hex, "-intel"},
              std::tuple{"saved.s19", ImageFormat::motorola_srecord, "-motorola"}}) {
            SCOPED_TRACE(::testing::Message() << name << " size " << size);
            const SaveResult saved = save_image_file(path(name), image.data(), size, format);
            ASSERT_TRUE(saved.ok()) << saved.message();
            const LoadResult loaded = load_image_file(path(name));
            ASSERT_TRUE(loaded.ok()) << loaded.message();
            EXPECT_EQ(loaded.format, format);
            EXPECT_EQ(loaded.data_size(), size);
            EXPECT_EQ(loaded.bytes, image);
            if (size == 0) {
                continue; // srec_cat writes no file for an image without data
            }
            run_tool("srec_cat " + quoted(name) + " " + tool_format + " -o " + quoted("back.bin") +
                         " -binary",
                     path("tool.log"));
            EXPECT_EQ(read_file(path("back.bin")), image);
        }
    }
    EXPECT_EQ(fs::exists(path("saved.hex")), true);
}

// The record layout other programmers expect: 16 data bytes a record, no
// extended address records below 64K, an S0 header naming the program and
// an S9 end.
TEST_F(ImageFileTest, SavedRecordLayout) {
    const std::vector<std::uint8_t> image = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                             0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11};
    ASSERT_TRUE(save_image_file(path("a.hex"), image.data(), 18, ImageFormat::intel_hex).ok());
    const auto hex = read_file(path("a.hex"));
    EXPECT_EQ(std::string(hex.begin(), hex.end()), ":10000000000102030405060708090A0B0C0D0E0F78\n"
                                                   ":020010001011CD\n"
                                                   ":00000001FF\n");
    ASSERT_TRUE(
        save_image_file(path("a.s19"), image.data(), 18, ImageFormat::motorola_srecord).ok());
    const auto s19 = read_file(path("a.s19"));
    EXPECT_EQ(std::string(s19.begin(), s19.end()), "S00B000054617276656C6C6FAB\n"
                                                   "S1130000000102030405060708090A0B0C0D0E0F74\n"
                                                   "S10500101011C9\n"
                                                   "S9030000FC\n");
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

// Bad files: each refused with the reason and the line, and no bytes, so
// the caller keeps its image. The accepted variants sit beside them.
TEST_F(ImageFileTest, BadAndOddRecordFiles) {
    struct Case {
        const char* name;
        std::string text;
        ImageFormat format;
        std::string message;                  // empty: loads
        std::vector<std::uint8_t> bytes = {}; // when it loads
    };
    const std::vector<std::uint8_t> four = {1, 2, 3, 4};
    // Two bytes at 0x0010, where a type 02 record with segment 0x0001 puts
    // offset 0: sixteen erased cells before them.
    std::vector<std::uint8_t> at_segment(16, 0xFF);
    at_segment.insert(at_segment.end(), {1, 2});
    const Case cases[] = {
        {"truncated record", ":04000000010203\n:00000001FF\n", ImageFormat::detect,
         "Load error: line 1: hexadecimal digit expected"},
        {"bad checksum", ":0400000001020304F3\n:00000001FF\n", ImageFormat::detect,
         "Load error: line 1: checksum mismatch (01 != 00)"},
        {"non-hex character", ":04000000010G0304F2\n:00000001FF\n", ImageFormat::detect,
         "Load error: line 1: hexadecimal digit expected"},
        {"odd digit count", ":0400000001020304F\n:00000001FF\n", ImageFormat::detect,
         "Load error: line 1: hexadecimal digit expected"},
        {"unknown record type", ":0400000001020304F2\n:0400000601020304EC\n:00000001FF\n",
         ImageFormat::detect, "Load error: line 2: record type not recognised"},
        {"beyond 64K", ":020000040001F9\n:0400000001020304F2\n:00000001FF\n", ImageFormat::detect,
         "Load error: line 2: data at address 0x10000 is beyond 64K"},
        {"running over 64K", ":04FFFE0001020304F5\n:00000001FF\n", ImageFormat::detect,
         "Load error: line 1: data at address 0x10000 is beyond 64K"},
        {"overlap with other bytes", ":0400000001020304F2\n:0100020007F6\n:00000001FF\n",
         ImageFormat::detect, "Load error: line 2: address 0x0002 is given twice, as 03 and as 07"},
        {"overlap with the same bytes", ":0400000001020304F2\n:0100020003FA\n:00000001FF\n",
         ImageFormat::detect, "", four},
        {"garbage line", ":0400000001020304F2\nhello\n:00000001FF\n", ImageFormat::detect,
         "Load error: line 2: not an Intel HEX record"},
        {"records after the end", ":00000001FF\n:0400000001020304F2\n", ImageFormat::detect,
         "Load error: line 2: data after the end record"},
        {"no end record", ":0400000001020304F2\n", ImageFormat::detect,
         "Load error: line 2: no end-of-file record"},
        {"CRLF and lower case", ":0400000001020304f2\r\n:00000001ff\r\n\r\n", ImageFormat::detect,
         "", four},
        {"start address records 03 and 05",
         ":0400000301020304EF\n:0400000501020304ED\n:0400000001020304F2\n:00000001FF\n",
         ImageFormat::detect, "", four},
        {"only an end record", "\n:00000001FF\n", ImageFormat::detect, "", {}},
        {"segment address record 02", ":020000020001FB\n:020000000102FB\n:00000001FF\n",
         ImageFormat::detect, "", at_segment},
        {"segment address record 02 beyond 64K", ":020000021000EC\n:020000000102FB\n:00000001FF\n",
         ImageFormat::detect, "Load error: line 2: data at address 0x10000 is beyond 64K"},
        {"binary starting with a colon", std::string(":\x01\x02\xFF binary\0", 12),
         ImageFormat::detect, "Load error: line 1: hexadecimal digit expected"},
        {"binary starting with a colon, as raw",
         std::string(":\x01\x02", 3),
         ImageFormat::raw,
         "",
         {':', 1, 2}},
        {"HEX text as raw",
         ":00000001FF\n",
         ImageFormat::raw,
         "",
         {':', '0', '0', '0', '0', '0', '0', '0', '1', 'F', 'F', '\n'}},
        {"S-record bad checksum", "S107000001020304EF\n", ImageFormat::detect,
         "Load error: line 1: checksum mismatch (00 != FF)"},
        {"S-record unknown type S4", "S407000001020304EE\n", ImageFormat::detect,
         "Load error: line 1: record type not recognised"},
        {"S-record beyond 64K", "S20801000001020304EC\n", ImageFormat::detect,
         "Load error: line 1: data at address 0x10000 is beyond 64K"},
        {"S-record count wrong", "S107000001020304EE\nS5030002FA\n", ImageFormat::detect,
         "Load error: line 2: data record count mismatch (file 2, read 1)"},
        {"S-record without S0 or end, S2 and S3",
         "S20800000001020304ED\nS30800000004050607e1\n",
         ImageFormat::detect,
         "",
         {1, 2, 3, 4, 5, 6, 7}},
        {"S-record count, S9 end, CRLF",
         "S00600004844521B\r\nS107000001020304EE\r\nS5030001FB\r\nS9030000FC\r\n",
         ImageFormat::detect, "", four},
        {"S-record only an end", "S9030000FC\n", ImageFormat::detect, "", {}},
        {"S-record garbage line", "S107000001020304EE\nxyz\nS9030000FC\n", ImageFormat::detect,
         "Load error: line 2: not an S-record"},
        {"S-record asked for, HEX given", ":0400000001020304F2\n", ImageFormat::motorola_srecord,
         "Load error: line 1: not an S-record"},
        {"plain text is raw",
         "Some notes\n",
         ImageFormat::detect,
         "",
         {'S', 'o', 'm', 'e', ' ', 'n', 'o', 't', 'e', 's', '\n'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path("case"), c.text);
        const LoadResult loaded = load_image_file(path("case"), c.format);
        EXPECT_EQ(loaded.message(), c.message);
        if (c.message.empty()) {
            EXPECT_EQ(loaded.bytes, c.bytes);
        } else {
            EXPECT_EQ(loaded.status, LoadStatus::format_error);
            EXPECT_TRUE(loaded.bytes.empty());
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
// srec_cat -crc32-l-e, worked out once and kept here.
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
        {"nothing", {}, {0x00000000, 0x0000}, "CRC-32 00000000, sum 0000"},
        {"check string",
         {digits.begin(), digits.end()},
         {0xCBF43926, 0x01DD},
         "CRC-32 CBF43926, sum 01DD"},
        {"srec_cat -generate 0 0x2000 -repeat-string Tarvello",
         tarvello,
         {0x2F9D07DD, 0x2400},
         "CRC-32 2F9D07DD, sum 2400"},
        {"0..255 over 64K (the sum wraps)", all, {0xB11DE6A1, 0x8000}, "CRC-32 B11DE6A1, sum 8000"},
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
