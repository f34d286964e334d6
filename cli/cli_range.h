#pragma once

#include "cli/cli_arguments.h"
#include "image/data_extent.h"

#include <cstdint>
#include <string>

namespace tarvello {

// The chip range of a command, from --start, --count and --offset with their
// defaults, checked by the same functions as the window's read and write
// dialogs. When refused, `error` names the option and the limit it broke
// ("--count 9000: a 2764 holds 8192 bytes from --start 0").
struct CliRange {
    std::int32_t chip_start = 0;
    std::int32_t count = 0;
    std::int32_t data_start = 0;
    std::string error;
    // write and verify without --offset: the data start was taken from
    // where the file's data lies (a ROM linked at 0xE000).
    bool data_start_proposed = false;
    // The file's data the range leaves out ("0xC000-0xDFFF"), empty when
    // none.
    std::string left_out;

    bool ok() const { return error.empty(); }
};

// read and the checksum of the chip: from --start (default 0), --count
// bytes (default: to the end of the chip).
CliRange read_range(const CliArguments& arguments, ChipType chip);

// write and verify of `data_size` image bytes from `file`, whose data lies
// at `extent`: --offset in the image (default: the chip-sized window that
// holds all the data, 0 when none does), --start (default 0) on the chip,
// --count (default: the rest of the image). Without --count an image that
// does not fit the chip from --start is refused, not cut short without a
// word; a range that holds no data at all (only the fill between records)
// is refused with the --offset that reaches it.
CliRange write_range(const CliArguments& arguments, ChipType chip, std::int32_t data_size,
                     const DataExtent& extent, const std::string& file);

} // namespace tarvello
