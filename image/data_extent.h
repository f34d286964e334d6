#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvello {

// Where an image's data lies: the bytes a file's records filled (a raw file
// and a chip read fill every byte they give). A ROM linked at the top of a
// CPU's address map comes as a HEX file whose records start at $E000; the
// bytes below are only the 0xFF fill of what no record gave, and writing
// them would program nothing the user meant.
class DataExtent {
public:
    DataExtent() = default;
    // Every byte 0 .. size-1 is data.
    static DataExtent whole(std::int32_t size);
    // filled[k]: a record gave offset k.
    static DataExtent of(std::vector<bool> filled);

    bool empty() const { return last_ < first_; }
    // The lowest and highest offset that holds data (last < first: none).
    std::int32_t first() const { return first_; }
    std::int32_t last() const { return last_; }
    bool holds(std::int32_t offset) const;
    // An edit stores a byte the user meant: it counts as data.
    void note_edit(std::int32_t offset);

    // The bytes of data_start .. data_start+count-1 that hold data.
    std::int32_t data_in(std::int32_t data_start, std::int32_t count) const;

    // The chip-sized window of the image (starting at a multiple of the
    // chip size) that holds the whole extent, when one does: the DATA start
    // to propose. Nothing when the data is empty or spans two windows.
    std::optional<std::int32_t> window_start(std::int32_t chip_size) const;

    bool operator==(const DataExtent&) const = default;

private:
    std::int32_t first_ = 0;
    std::int32_t last_ = -1;
    // Empty: every byte first .. last is data.
    std::vector<bool> filled_;
};

// What a chosen range of the image holds of its data.
struct RangeData {
    enum class Holds { all, part, none };
    Holds holds = Holds::all;
    // part: the data left out below and above the range (last < first:
    // none on that side).
    std::int32_t below_first = 0, below_last = -1;
    std::int32_t above_first = 0, above_last = -1;
};

RangeData range_data(const DataExtent& extent, std::int32_t data_start, std::int32_t count);

} // namespace tarvello
