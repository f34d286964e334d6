/*
 * Checks the loading and saving of record files in two ways. Where an outside tool is involved,
 * the test builds an image in memory, passes bytes and files to the tool through the shell in its
 * own folder, and compares what comes back byte for byte. Where none is, tables hold the exact
 * record text beside the bytes or the message it must give. Images start at address 0, with 0xFF
 * where no record gives a byte, so an index into the vector is also the address. Expected images
 * are rebuilt from pattern, which must return the same bytes for the same size and seed.
 */
#include "image/formats/image_file.h"

#include "tests/image/data_file_fixture.h"
#include "tests/test_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Intel HEX and S-record files against srec_cat (package srecord), which
// reads and writes both formats without any of our code: files it writes
// must load to the bytes it was given and to the bytes it reads back
// itself, and files we write it must read to our image. Broken files are
// refused with the line and the fault.

namespace tarvello {
namespace {

using data_file_testing::read_file;
using testing::pattern;

// The length comes from the string, not from a terminating zero, so text with zero bytes in it
// reaches the file whole; one of the broken files below ends in such a byte.
void write_text(const std::string& path, const std::string& text) {
    data_file_testing::write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Gives addresses and sizes in the form the tools' command lines take, 8192 as 0x2000. The longest
// result for a 64-bit value is 2 + 16 characters and the closing zero, 19 in all, which fits the
// 24.
std::string hex_number(std::size_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%zX", value);
    return text;
}

class RecordFilesTest : public data_file_testing::DataFileTest {
protected:
    // Single quotes keep the shell from splitting or expanding the path, which holds as long as
    // the path has no single quote in it.
    std::string quoted(const std::string& name) const { return "'" + path(name) + "'"; }

    enum class Warnings { allowed, refused };

    // Runs srec_cat or objcopy with its output in a log of the test's
    // folder. With Warnings::refused a warning fails the test: srec_cat
    // says nothing about a well-formed file, though it does warn of the
    // S-record files it writes itself, which have no S9 end unless told a
    // start address.
    void run_tool(const std::string& command, Warnings warnings = Warnings::refused) {
        // Each run writes the same log, and the shell empties it first, so the text read below
        // belongs to this command alone.
        const std::string log = path("tool.log");
        // Error output is sent to the log as well, after the log has been opened. That is where
        // warnings arrive, and the emptiness check below depends on seeing them.
        const int status = std::system((command + " >'" + log + "' 2>&1").c_str());
        const auto text = read_file(log);
        EXPECT_EQ(status, 0) << command << "\n" << std::string(text.begin(), text.end());
        // A tool can warn and still exit with 0, so silence is checked apart from the status.
        if (warnings == Warnings::refused) {
            EXPECT_TRUE(text.empty()) << command << "\n" << std::string(text.begin(), text.end());
        }
    }

    // The bytes srec_cat reads from `name` in `tool_format` (-intel or
    // -motorola), 0xFF where no record gives one, `size` of them.
    std::vector<std::uint8_t> read_by_srec_cat(const std::string& name, const char* tool_format,
                                               std::size_t size,
                                               Warnings warnings = Warnings::refused) {
        // The fill covers addresses 0 up to but not including `size`, so the binary file starts at
        // address 0 and a file offset equals an address. Without it, gaps would not come out as
        // the 0xFF that the expected images hold there.
        run_tool("srec_cat " + quoted(name) + " " + tool_format + " -fill 0xFF 0 " +
                     hex_number(size) + " -o " + quoted("back.bin") + " -binary",
                 warnings);
        return read_file(path("back.bin"));
    }
};

// Part of an image: `size` bytes of a test pattern at `address`.
struct Piece {
    // Address plus size may reach 65536 but not pass it, since the image ends at 64K.
    std::size_t address;
    std::size_t size;
};

TEST_F(RecordFilesTest, FilesSrecCatWritesLoadToItsBytes) {
    // The shell's `command -v` exits with 0 only when it finds the program, so a machine without
    // it skips the test and does not fail it.
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "srec_cat (package srecord) is not installed";
    }
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        // Appended after the output file's name, where srec_cat takes the settings of the file it
        // writes.
        std::string options; // srec_cat's output format and its settings
        ImageFormat format;
    };
    const std::vector<Piece> low = {{0, 8192}};
    // The pieces are listed from the lowest address up, because the first one is taken as the
    // expected first_address. The last ends at 0x7000 + 300 = 0x712C, so the image has 28972 bytes
    // and its last address is 0x712B.
    const std::vector<Piece> gaps = {{0x100, 4}, {0x1FFC, 4}, {0x7000, 300}};
    // Ends exactly at 0x10000, the highest end an image may have; the 65520 cells below it must
    // load as 0xFF.
    const std::vector<Piece> top = {{0xFFF0, 16}};
    const std::vector<Piece> all = {{0, 65536}};
    // The settings vary the record length, address width, line ends and the optional records,
    // while the bytes expected depend on the pieces alone. The S6 case needs its 65536 records of
    // one byte: an S5 record counts in 16 bits, up to 65535, so one more record calls for the
    // 24-bit count.
    const Case cases[] = {
        // srec_cat puts a type 04 record first unless told 16-bit addresses.
        {"Intel HEX", low, "-intel", ImageFormat::intel_hex},
        {"Intel HEX, 16-bit addresses", low, "-intel -address-length=2", ImageFormat::intel_hex},
        {"Intel HEX, CR LF", low, "-intel -line-termination=crlf", ImageFormat::intel_hex},
        {"Intel HEX, 1 byte a record", {{0x40, 40}}, "-intel -obs=1", ImageFormat::intel_hex},
        {"Intel HEX, 255 bytes a record", low, "-intel -obs=255", ImageFormat::intel_hex},
        {"Intel HEX, short lines", low, "-intel -line-length=20", ImageFormat::intel_hex},
        {"Intel HEX, gaps", gaps, "-intel", ImageFormat::intel_hex},
        {"Intel HEX, top 16 bytes", top, "-intel", ImageFormat::intel_hex},
        {"Intel HEX, 64K", all, "-intel", ImageFormat::intel_hex},
        // Type 05 with 32-bit addresses; the start address in the end
        // record's address field with 16-bit ones.
        {"Intel HEX, start address", gaps, "-intel -execution-start-address=0x1234",
         ImageFormat::intel_hex},
        {"Intel HEX, start address in the end record", gaps,
         "-intel -address-length=2 -execution-start-address=0x1234", ImageFormat::intel_hex},
        {"S19", low, "-motorola", ImageFormat::motorola_srecord},
        {"S28", low, "-motorola -address-length=3", ImageFormat::motorola_srecord},
        {"S37", low, "-motorola -address-length=4", ImageFormat::motorola_srecord},
        {"S19, CR LF", low, "-motorola -line-termination=crlf", ImageFormat::motorola_srecord},
        {"S19, 1 byte a record", {{0x40, 40}}, "-motorola -obs=1", ImageFormat::motorola_srecord},
        {"S19, 64 bytes a record", low, "-motorola -obs=64", ImageFormat::motorola_srecord},
        {"S19, S5 data count", low, "-motorola -enable=data-count", ImageFormat::motorola_srecord},
        {"S28, S6 data count",
         {{0, 65536}},
         "-motorola -obs=1 -address-length=3 -enable=data-count",
         ImageFormat::motorola_srecord},
        {"S28, gaps, start address", gaps,
         "-motorola -address-length=3 -execution-start-address=0x1234",
         ImageFormat::motorola_srecord},
        {"S37, gaps, start address", gaps,
         "-motorola -address-length=4 -execution-start-address=0x1234",
         ImageFormat::motorola_srecord},
        {"S19, no header or end", gaps, "-motorola -disable=header -disable=exec-start-address",
         ImageFormat::motorola_srecord},
        {"S19, 64K", all, "-motorola", ImageFormat::motorola_srecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string command = "srec_cat";
        std::size_t size = 0;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            const std::string piece = "piece" + std::to_string(i) + ".bin";
            // The index is the seed, so the pieces differ from one another and bytes loaded at the
            // wrong piece's address show up.
            data_file_testing::write_file(path(piece),
                                          pattern(c.pieces[i].size, static_cast<std::uint32_t>(i)));
            // In srec_cat an offset applies to the input file named before it, so each piece
            // carries its own and they can be joined in one command.
            command += " " + quoted(piece) + " -binary -offset " + hex_number(c.pieces[i].address);
            // One past the highest address in use. For a piece of 16 bytes at 0xFFF0 that is
            // 65536.
            size = std::max(size, c.pieces[i].address + c.pieces[i].size);
        }
        std::vector<std::uint8_t> expected(size, 0xFF);
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            // Size and seed must match those used for the piece files above, or the expected image
            // would differ from what the tool was given.
            const auto bytes = pattern(c.pieces[i].size, static_cast<std::uint32_t>(i));
            std::copy(bytes.begin(), bytes.end(), expected.begin() + c.pieces[i].address);
        }
        run_tool(command + " -o " + quoted("case") + " " + c.options);
        const char* tool_format = c.format == ImageFormat::intel_hex ? "-intel" : "-motorola";
        // The tool's own reading is settled first: if it disagreed with the expected image, the
        // comparison with our loader would prove nothing. Warnings are allowed here because the
        // file read is one srec_cat wrote.
        ASSERT_EQ(read_by_srec_cat("case", tool_format, size, Warnings::allowed), expected);
        // The file is called \"case\", without an extension, so detect has only the content to go
        // by. The second round names the format outright, and both must give the same result.
        for (const ImageFormat asked : {ImageFormat::detect, c.format}) {
            const LoadResult loaded = load_image_file(path("case"), asked);
            ASSERT_TRUE(loaded.ok()) << loaded.message();
            EXPECT_EQ(loaded.format, c.format);
            EXPECT_EQ(loaded.bytes, expected);
            // Blank cells before the first record belong to the bytes but not to the span: for 40
            // bytes at 0x40 the image has 104 bytes, yet the first address is 0x40.
            EXPECT_EQ(loaded.first_address, static_cast<std::int32_t>(c.pieces.front().address));
            EXPECT_EQ(loaded.last_address, static_cast<std::int32_t>(size - 1));
        }
    }
}

// objcopy, another writer of both formats, from a binary placed at an
// address.
TEST_F(RecordFilesTest, FilesObjcopyWritesLoadToItsBytes) {
    // This skip looks at objcopy alone, so the test still runs where srec_cat is absent.
    if (std::system("command -v objcopy >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "objcopy (package binutils) is not installed";
    }
    const auto image = pattern(8192);
    data_file_testing::write_file(path("image.bin"), image);
    // The image as it must load when it is moved up by 0x100: 256 cells of 0xFF, then the 8192
    // bytes, 8448 in all.
    std::vector<std::uint8_t> at_0x100(0x100 + image.size(), 0xFF);
    std::copy(image.begin(), image.end(), at_0x100.begin() + 0x100);
    for (const auto& [output, format] : {std::pair{"ihex", ImageFormat::intel_hex},
                                         std::pair{"srec", ImageFormat::motorola_srecord}}) {
        // Pointers to the two images are paired with the offsets, so neither is copied. Both
        // vectors are declared outside the loops and outlive them.
        for (const auto& [offset, expected] : {std::pair{"0", &image}, {"0x100", &at_0x100}}) {
            SCOPED_TRACE(::testing::Message() << output << " at " << offset);
            // A raw binary has no addresses and objcopy places it at 0, so the change of address
            // is also the place where the data lands. The default for warnings applies, so objcopy
            // has to stay silent too.
            run_tool(std::string("objcopy -I binary -O ") + output + " --change-addresses " +
                     offset + " " + quoted("image.bin") + " " + quoted("case"));
            // No format is asked for and the name has no extension, so the loader has to tell the
            // two formats apart by content.
            const LoadResult loaded = load_image_file(path("case"));
            ASSERT_TRUE(loaded.ok()) << loaded.message();
            EXPECT_EQ(loaded.format, format);
            EXPECT_EQ(loaded.bytes, *expected);
        }
    }
}

// What we write, srec_cat reads back to the image, without a warning; and
// it loads back to the image and its size here too.
TEST_F(RecordFilesTest, SrecCatReadsWhatWeWrite) {
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "srec_cat (package srecord) is not installed";
    }
    // The sizes sit around the edges of the 16-byte record: 15 fits in one short record, 16 fills
    // one, and 17 needs a second with a single byte. 65535 and 65536 do the same at the end of the
    // address range.
    for (const std::int32_t size : {0, 1, 15, 16, 17, 8192, 65535, 65536}) {
        // For size 0 the vector is empty and data() may be a null pointer, so the save has to work
        // from the size and read nothing.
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
            // The size survives only because the last byte has a record of its own or shares one;
            // a save that left out trailing bytes would load back shorter.
            EXPECT_EQ(loaded.data_size(), size);
            EXPECT_EQ(loaded.bytes, image);
            if (size == 0) {
                continue; // srec_cat warns of a file without data, rightly
            }
            // The size passed here sets the fill, so a record missing from our file would come
            // back as 0xFF cells and not as a shorter file.
            EXPECT_EQ(read_by_srec_cat(name, tool_format, static_cast<std::size_t>(size)), image);
        }
    }
}

// The record layout other programmers expect, as the program has always
// written it: 16 data bytes a record, no extended address records below
// 64K, an S0 header naming the program and an S9 end, LF line ends.
TEST_F(RecordFilesTest, SavedRecordLayout) {
    // Each byte equals its address, and 18 of them make one full record and one of two bytes.
    const std::vector<std::uint8_t> image = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                             0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11};
    struct Case {
        const char* name;
        std::int32_t size;
        ImageFormat format;
        std::string text;
    };
    // The second records show both checksums. In HEX, 02+00+10+00+10+11 is 33, and the two's
    // complement of that is CD. In the S-record, 05+00+10+10+11 is 36, and the ones' complement is
    // C9. The 05 there counts two address bytes, two data bytes and the checksum, while the HEX
    // length counts the data alone.
    const Case cases[] = {
        {"a.hex", 18, ImageFormat::intel_hex,
         ":10000000000102030405060708090A0B0C0D0E0F78\n"
         ":020010001011CD\n"
         ":00000001FF\n"},
        {"a.s19", 18, ImageFormat::motorola_srecord,
         "S00B000054617276656C6C6FAB\n"
         "S1130000000102030405060708090A0B0C0D0E0F74\n"
         "S10500101011C9\n"
         "S9030000FC\n"},
        {"empty.hex", 0, ImageFormat::intel_hex, ":00000001FF\n"},
        {"empty.s19", 0, ImageFormat::motorola_srecord,
         "S00B000054617276656C6C6FAB\n"
         "S9030000FC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(save_image_file(path(c.name), image.data(), c.size, c.format).ok());
        const auto text = read_file(path(c.name));
        // The whole text is compared, so letter case, line ends and the order of records are fixed
        // along with the values.
        EXPECT_EQ(std::string(text.begin(), text.end()), c.text);
    }
    // The last record of a full 27512 image: address FFF0, still 16 bits.
    const auto full = pattern(65536);
    ASSERT_TRUE(save_image_file(path("full.hex"), full.data(), 65536, ImageFormat::intel_hex).ok());
    const auto hex = read_file(path("full.hex"));
    const std::string text(hex.begin(), hex.end());
    // 65536 / 16 = 4096 data records and the end record.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4097);
    EXPECT_EQ(text.find(":02000004"), std::string::npos);
    // Counts back over the end record, 12 characters with its line feed, and the last data record:
    // 1 for the colon, 8 for length, address and type, 32 for the data, 2 for the checksum and 1
    // for the line feed, 44 in all. The 9 characters taken are that record's colon, length,
    // address and type.
    EXPECT_EQ(text.substr(text.size() - 12 - 44, 9), ":10FFF000");
}

// Broken files, each refused with its line and what is wrong there, and no
// bytes, so the caller keeps its image; the odd files that are fine sit
// beside them.
TEST_F(RecordFilesTest, BrokenAndOddFiles) {
    struct Case {
        const char* name;
        std::string text;
        ImageFormat format;
        // Given without the \"Load error: \" that the check puts in front. Its line numbers count
        // from 1, blank lines included, and the colon or the S is column 1.
        std::string message;                  // empty: loads
        std::vector<std::uint8_t> bytes = {}; // when it loads
    };
    const auto intel = ImageFormat::intel_hex;
    const auto srecord = ImageFormat::motorola_srecord;
    // With detect the content alone picks the format, since the file name has no extension. An
    // empty text shows no format, so those cases name one.
    const auto detect = ImageFormat::detect;
    // The bytes 04+00+00+00+01+02+03+04 add up to 0E, which makes the checksum F2. A case that
    // changes a byte in a copy of this record has to change the checksum too, unless the checksum
    // is the fault it tests.
    const std::string data = ":0400000001020304F2\n"; // 01 02 03 04 at 0
    const std::string end = ":00000001FF\n";
    // The same four bytes as in the HEX record. The length 07 covers the address, the data and the
    // checksum, the sum is 11, and its complement is EE.
    const std::string s1 = "S107000001020304EE\n"; // 01 02 03 04 at 0
    const std::string s9 = "S9030000FC\n";
    const std::vector<std::uint8_t> four = {1, 2, 3, 4};
    // Two bytes at 0x0010, where a type 02 record with segment 0x0001 puts
    // offset 0: sixteen erased cells before them.
    std::vector<std::uint8_t> at_segment(18, 0xFF);
    // The segment value is multiplied by 16, so segment 0x0001 with offset 0 is address 0x0010,
    // index 16.
    at_segment[16] = 1;
    at_segment[17] = 2;
    // Only address 0xFFFF has a record, so the image takes its full 65536 bytes, all but the last
    // of them 0xFF.
    std::vector<std::uint8_t> last_cell(0xFFFF, 0xFF);
    last_cell.push_back(0x55);
    // Apart from the fault it tests, a broken file is kept well formed, so the message can come
    // from that fault alone. An address is reported for the first byte at fault, not for the
    // record: four bytes at 0xFFFE fill 0xFFFE and 0xFFFF, and the third is refused at 0x10000.
    // Segment 0x1000 gives the same address, as 0x1000 * 16. A byte given twice is refused only
    // when the two values differ.
    const Case cases[] = {
        // Intel HEX: the parts of a record.
        {"checksum", ":0400000001020304F1\n" + end, detect,
         "line 1: checksum is F1, the record's bytes give F2"},
        {"checksum of the end record", data + ":00000001FE\n", detect,
         "line 2: checksum is FE, the record's bytes give FF"},
        {"not a hex digit", ":04000000010G0304F2\n" + end, detect,
         "line 1: 'G' in column 13 is not a hexadecimal digit"},
        {"odd digit count", ":0400000001020304F\n" + end, detect,
         "line 1: the record has an odd number of hexadecimal digits (17)"},
        {"record cut short", ":04000000010203\n" + end, detect,
         "line 1: the length byte says 4 data bytes, the record has 2"},
        {"record longer than its length", ":040000000102030405F2\n" + end, detect,
         "line 1: the length byte says 4 data bytes, the record has 5"},
        {"too short for a record", ":040000\n" + end, detect,
         "line 1: the record has 3 bytes, too few for length, address, type and checksum"},
        {"colon alone", data + ":\n" + end, detect,
         "line 2: the record has 0 bytes, too few for length, address, type and checksum"},
        {"blank after the checksum", ":0400000001020304F2 \n" + end, detect,
         "line 1: a space in column 20 is not a hexadecimal digit"},
        {"CR line ends", ":0400000001020304F2\r:00000001FF\r", detect,
         "line 1: a carriage return in column 20 without a line feed after it; lines end in LF "
         "or CR LF"},
        {"CR at the end of the text", data + ":00000001FF\r", detect,
         "line 2: a carriage return in column 12 without a line feed after it; lines end in LF "
         "or CR LF"},
        {"no colon", data + "0400040001020304EE\n" + end, intel,
         "line 2: not an Intel HEX record: the line does not start with ':'"},
        {"text line", data + "hello\n" + end, detect,
         "line 2: not an Intel HEX record: the line does not start with ':'"},
        {"binary starting with a colon", std::string(":\x01\x02\xFF binary\0", 12), detect,
         "line 1: byte 0x01 in column 2 is not a hexadecimal digit"},
        // Intel HEX: the record types.
        {"unknown record type", data + ":0400000601020304EC\n" + end, detect,
         "line 2: record type 06 is not an Intel HEX record type (00 to 05)"},
        {"data record without data", ":00001000F0\n" + data + end, detect,
         "line 1: data record (00) without data"},
        {"end record with data", data + ":01000001AA54\n", detect,
         "line 2: an end-of-file record (01) holds no data, this one has 1 byte"},
        {"segment record of 3 bytes", ":03000002000100FA\n" + data + end, detect,
         "line 1: an extended segment address record (02) holds 2 bytes, this one has 3"},
        {"linear record with an address", ":020010040000EA\n" + data + end, detect,
         "line 1: the address field of an extended linear address record (04) must be 0000, it "
         "is 0010"},
        {"start record of 2 bytes", ":020000050102F6\n" + data + end, detect,
         "line 1: a start linear address record (05) holds 4 bytes, this one has 2"},
        {"records after the end", end + data, detect, "line 2: text after the end-of-file record"},
        {"two end records", data + end + end, detect, "line 3: text after the end-of-file record"},
        {"no end record", data, detect, "line 2: the file ends without an end-of-file record (01)"},
        // Intel HEX: where the data goes.
        {"beyond 64K", ":020000040001F9\n" + data + end, detect,
         "line 2: data at address 0x10000 is beyond 64K"},
        {"running over 64K", ":04FFFE0001020304F5\n" + end, detect,
         "line 1: data at address 0x10000 is beyond 64K"},
        {"segment beyond 64K", ":020000021000EC\n:020000000102FB\n" + end, detect,
         "line 2: data at address 0x10000 is beyond 64K"},
        {"overlap with other bytes", data + ":0100020007F6\n" + end, detect,
         "line 2: address 0x0002 is given twice, as 03 and as 07"},
        {"overlap with the same bytes", data + ":0100020003FA\n" + end, detect, "", four},
        {"segment address record 02", ":020000020001FB\n:020000000102FB\n" + end, detect, "",
         at_segment},
        {"linear address 0001 and back to 0000", ":020000040001F9\n:020000040000FA\n" + data + end,
         detect, "", four},
        {"the last cell", ":01FFFF0055AC\n" + end, detect, "", last_cell},
        // Intel HEX: what is fine.
        {"CR LF, lower case, blank lines", ":0400000001020304f2\r\n\r\n:00000001ff\r\n\r\n", detect,
         "", four},
        {"lines of blanks", "\n \t\n" + data + "  \n" + end + "\t\n", detect, "", four},
        {"no line end at the end", data + ":00000001FF", detect, "", four},
        {"start address records 03 and 05",
         ":0400000301020304EF\n:0400000501020304ED\n" + data + end, detect, "", four},
        {"end record with an address", data + ":00010001FE\n", detect, "", four},
        {"only an end record", "\n" + end, detect, "", {}},
        {"empty file as Intel HEX", "", intel, "", {}},
        {"binary starting with a colon, as raw",
         std::string(":\x01\x02", 3),
         ImageFormat::raw,
         "",
         {':', 1, 2}},
        {"HEX text as raw",
         end,
         ImageFormat::raw,
         "",
         {':', '0', '0', '0', '0', '0', '0', '0', '1', 'F', 'F', '\n'}},
        // S-records: the parts of a record.
        {"S-record checksum", "S107000001020304EF\n", detect,
         "line 1: checksum is EF, the record's bytes give EE"},
        {"S-record cut short", "S1070000010203\n" + s9, detect,
         "line 1: the length byte says 7 bytes follow it, the record has 5"},
        {"S-record length too small", "S101FE\n", detect,
         "line 1: the length byte says 1, too few for an S1 record: its address and checksum "
         "take 3"},
        {"S-record not a hex digit", "S10700000102030XEE\n", detect,
         "line 1: 'X' in column 16 is not a hexadecimal digit"},
        {"S alone", s1 + "S\n", detect, "line 2: the record has no type after the 'S'"},
        {"S-record without a length", s1 + "S1\n", detect, "line 2: the record has no length byte"},
        {"S-record text line", s1 + "xyz\n" + s9, detect,
         "line 2: not an S-record: the line does not start with 'S'"},
        {"S-record with a lower-case s", "s107000001020304EE\n", detect,
         "line 1: not an S-record: the line does not start with 'S'"},
        {"S-record asked for, HEX given", data, srecord,
         "line 1: not an S-record: the line does not start with 'S'"},
        // S-records: the record types.
        {"S-record type S4", "S407000001020304EE\n", detect,
         "line 1: S4 is not an S-record type (S0 to S3, S5 to S9)"},
        {"S-record without data", "S1030000FC\n" + s1, detect,
         "line 1: S1 data record without data"},
        {"S-record header with an address", "S0061234484452D5\n" + s1, detect,
         "line 1: the S0 header record has address 1234; a header's address is 0000"},
        {"S-record header after data", s1 + "S00600004844521B\n", detect,
         "line 2: an S0 header record after other records; a header comes first"},
        {"S-record count wrong", s1 + "S5030002FA\n", detect,
         "line 2: the S5 count record says 2 data records, the file has 1 before it"},
        {"S-record end with data", s1 + "S90500001234B4\n", detect,
         "line 2: the S9 end record holds 2 bytes after its start address"},
        {"S-record after the end", s1 + s9 + "S104000207F2\n", detect,
         "line 3: a record after the S9 end record on line 2"},
        // S-records: where the data goes.
        {"S-record beyond 64K", "S20801000001020304EC\n", detect,
         "line 1: data at address 0x10000 is beyond 64K"},
        {"S-record running over 64K", "S105FFFF556641\n", detect,
         "line 1: data at address 0x10000 is beyond 64K"},
        {"S-record above 16M", "S3060100000001F7\n", detect,
         "line 1: data at address 0x1000000 is beyond 64K"},
        {"S-record overlap", s1 + "S104000207F2\n", detect,
         "line 2: address 0x0002 is given twice, as 03 and as 07"},
        {"S-record overlap with the same bytes", s1 + "S104000203F6\n", detect, "", four},
        // S-records: what is fine.
        {"S-record without S0 or end, S2 and S3",
         "S20800000001020304ED\nS30800000004050607e1\n",
         detect,
         "",
         {1, 2, 3, 4, 5, 6, 7}},
        {"S-record count, S9 end, CR LF",
         "S00600004844521B\r\nS107000001020304EE\r\nS5030001FB\r\nS9030000FC\r\n", detect, "",
         four},
        {"S-record S6 count and S8 end", "S20800000001020304ED\nS604000001FA\nS804000000FB\n",
         detect, "", four},
        {"S-record S7 end", "S3090000000001020304EC\nS70500000000FA\n", detect, "", four},
        {"S-record lines of blanks after the end", s1 + s9 + "  \n\n", detect, "", four},
        {"S-record only an end", s9, detect, "", {}},
        {"empty file as S-record", "", srecord, "", {}},
        {"plain text is raw",
         "Some notes\n",
         detect,
         "",
         {'S', 'o', 'm', 'e', ' ', 'n', 'o', 't', 'e', 's', '\n'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes the same file name, so the name can't sway the format and only the text
        // and the format asked for change.
        write_text(path("case"), c.text);
        const LoadResult loaded = load_image_file(path("case"), c.format);
        if (c.message.empty()) {
            EXPECT_TRUE(loaded.ok()) << loaded.message();
            // Compared whole, so an image that is too long fails as well as one with a wrong byte.
            EXPECT_EQ(loaded.bytes, c.bytes);
        } else {
            EXPECT_EQ(loaded.message(), "Load error: " + c.message);
            // The status is checked beside the words because other failures, such as a file that
            // is too large, have a status of their own.
            EXPECT_EQ(loaded.status, LoadStatus::format_error);
            EXPECT_TRUE(loaded.bytes.empty());
        }
    }
}

} // namespace
} // namespace tarvello
