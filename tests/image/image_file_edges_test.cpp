// Image files at their edges: a file of blanks only, names without a dot, a
// record file of one byte, and files too long for any image.
#include "image/formats/image_file.h"

#include "tests/image/data_file_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvello {
namespace {

using data_file_testing::DataFileTest;
using data_file_testing::write_file;

void write_text(const std::string& path, const std::string& text) {
    write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Nothing in it announces records, so it is taken as the bytes it holds.
TEST_F(DataFileTest, AFileOfBlanksOnlyLoadsAsItsRawBytes) {
    const std::string blanks = "  \r\n\t \n";
    write_text(path("blanks.dat"), blanks);
    const LoadResult loaded = load_image_file(path("blanks.dat"));
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    EXPECT_EQ(loaded.format, ImageFormat::raw);
    EXPECT_EQ(loaded.bytes, std::vector<std::uint8_t>(blanks.begin(), blanks.end()));
}

// Only an extension after the last dot of the file's own name names a
// record format: a file called "hex" or "mot" is raw bytes.
TEST(FormatForName, OnlyAnExtensionOfTheFileNameCounts) {
    struct Case {
        const char* name;
        ImageFormat format;
    };
    for (const Case& c :
         {Case{"hex", ImageFormat::raw}, Case{"mot", ImageFormat::raw},
          Case{"images/hex", ImageFormat::raw}, Case{"dump.hex.d/mot", ImageFormat::raw},
          Case{"dump.HEX", ImageFormat::intel_hex},
          Case{"images/dump.mot", ImageFormat::motorola_srecord}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(format_for_name(c.name), c.format);
    }
}

// A record file of a single byte still has an address span, from it to it.
TEST_F(DataFileTest, TheSummaryOfAOneByteRecordFileHasItsSpan) {
    write_text(path("one.hex"), ":01001000AA45\n:00000001FF\n");
    const LoadResult loaded = load_image_file(path("one.hex"));
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    EXPECT_EQ(loaded.summary(), "Intel HEX, 1 record, 0x0010\u20130x0010");
}

// Past the longest text a 64K image can take: found from the content, the
// words say how long a text may be; named as HEX, how long the file is.
TEST_F(DataFileTest, TheTooLargeReasonFollowsHowTheFormatWasChosen) {
    // A name that says nothing leaves the format to the content, which is
    // never read: too long for any record file of a 64K image and far too
    // long as raw bytes. A name or a choice that says HEX gives the size.
    const std::vector<std::uint8_t> blanks(image_text_max_size + 1, ' ');
    write_file(path("long"), blanks);
    write_file(path("long.hex"), blanks);
    const LoadResult detected = load_image_file(path("long"), ImageFormat::detect);
    const LoadResult by_name = load_image_file(path("long.hex"), ImageFormat::detect);
    const LoadResult chosen = load_image_file(path("long"), ImageFormat::intel_hex);
    for (const LoadResult* result : {&detected, &by_name, &chosen}) {
        EXPECT_EQ(result->status, LoadStatus::too_large);
    }
    EXPECT_EQ(detected.reason,
              "the file has more than " + std::to_string(image_text_max_size) + " bytes");
    const std::string size_reason = "the file has " + std::to_string(blanks.size()) + " bytes";
    EXPECT_EQ(by_name.reason, size_reason);
    EXPECT_EQ(chosen.reason, size_reason);
}

} // namespace
} // namespace tarvello
