/*
 * Tracks which image offsets hold data as a first and last offset, with a per-offset map added
 * only when there may be gaps between them. Loading builds the extent, edits widen it or fill its
 * gaps, and the queries clip to the two bounds before they consult the map. The map therefore has
 * to reach at least to the last offset whenever it is present.
 */
#include "image/data_extent.h"

#include <algorithm>
#include <utility>

namespace tarvello {

DataExtent DataExtent::whole(std::int32_t size) {
    DataExtent extent;
    extent.first_ = 0;
    extent.last_ = size - 1;
    return extent;
}

DataExtent DataExtent::of(std::vector<bool> filled) {
    DataExtent extent;
    const auto first = std::find(filled.begin(), filled.end(), true);
    if (first == filled.end()) {
        return extent;
    }
    const auto last = std::find(filled.rbegin(), filled.rend(), true);
    extent.first_ = static_cast<std::int32_t>(first - filled.begin());
    // With five entries of which 1 and 3 are set, the reverse search leaves a distance of 4 to the
    // end, so the last offset is 3.
    extent.last_ = static_cast<std::int32_t>(filled.rend() - last) - 1;
    if (std::find(first, last.base(), false) != last.base()) {
        extent.filled_ = std::move(filled);
    }
    return extent;
}

bool DataExtent::holds(std::int32_t offset) const {
    // This also keeps the map index in range, and it rejects every offset of an empty extent,
    // whose last is -1.
    if (offset < first_ || offset > last_) {
        return false;
    }
    return filled_.empty() || filled_[static_cast<std::size_t>(offset)];
}

void DataExtent::note_edit(std::int32_t offset) {
    if (offset < 0 || holds(offset)) {
        return;
    }
    if (empty()) {
        first_ = last_ = offset;
        filled_.clear();
        return;
    }
    // Outside or in a gap: keep the map of what is data, as long as needed.
    if (filled_.empty()) {
        // The map must be built from the old bounds, before they move. For data at 4 to 7 and an
        // edit at 10, it marks 4 to 7, grows to 11 entries with 8 and 9 unset, then marks 10.
        filled_.assign(static_cast<std::size_t>(last_ + 1), false);
        std::fill(filled_.begin() + first_, filled_.end(), true);
    }
    if (static_cast<std::size_t>(offset) >= filled_.size()) {
        filled_.resize(static_cast<std::size_t>(offset) + 1, false);
    }
    filled_[static_cast<std::size_t>(offset)] = true;
    first_ = std::min(first_, offset);
    last_ = std::max(last_, offset);
}

std::int32_t DataExtent::data_in(std::int32_t data_start, std::int32_t count) const {
    const std::int32_t from = std::max(data_start, first_);
    const std::int32_t to = std::min(data_start + count - 1, last_);
    // An empty extent, a count of zero and a range wholly outside the data all end here.
    if (to < from) {
        return 0;
    }
    if (filled_.empty()) {
        return to - from + 1;
    }
    return static_cast<std::int32_t>(
        std::count(filled_.begin() + from, filled_.begin() + to + 1, true));
}

std::optional<std::int32_t> DataExtent::window_start(std::int32_t chip_size) const {
    if (empty() || chip_size <= 0) {
        return std::nullopt;
    }
    // Integer division rounds down to a chip boundary: data at 57344 to 65535 with a 32768-byte
    // chip gives 32768. Data at 8000 to 9000 with an 8192-byte chip crosses a boundary and gives
    // nothing.
    const std::int32_t window = first_ / chip_size * chip_size;
    if (last_ >= window + chip_size) {
        return std::nullopt;
    }
    return window;
}

RangeData range_data(const DataExtent& extent, std::int32_t data_start, std::int32_t count) {
    RangeData result;
    const std::int32_t end = data_start + count - 1;
    if (extent.data_in(data_start, count) == 0) {
        result.holds = RangeData::Holds::none;
        return result;
    }
    // For data at 256 to 511 and a range of 64 bytes from 384, the parts left out are 256 to 383
    // and 448 to 511.
    if (extent.first() < data_start) {
        result.below_first = extent.first();
        result.below_last = data_start - 1;
    }
    if (extent.last() > end) {
        result.above_first = end + 1;
        result.above_last = extent.last();
    }
    // A gap of fill beside the range leaves no data out.
    if (extent.data_in(result.below_first, result.below_last - result.below_first + 1) == 0) {
        result.below_last = result.below_first - 1;
    }
    if (extent.data_in(result.above_first, result.above_last - result.above_first + 1) == 0) {
        result.above_last = result.above_first - 1;
    }
    const bool left_out =
        result.below_last >= result.below_first || result.above_last >= result.above_first;
    // Only data outside the range counts here, so a range that also covers fill bytes can still
    // hold all of it.
    result.holds = left_out ? RangeData::Holds::part : RangeData::Holds::all;
    return result;
}

} // namespace tarvello
