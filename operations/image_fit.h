#pragma once

#include "image/data_extent.h"
#include "protocol/chip_table.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvello {

// The line the write dialog shows about how the image fits the chip, before
// anything is programmed: "The image is 32768 bytes; a 2764 holds 8192." when
// the image is larger than the chip; when it is smaller, how many bytes will
// be written (`count`, the dialog's number of bytes) and that the rest of
// the chip stays as it is.
std::string image_fit_note(std::int32_t image_size, ChipType chip, std::int32_t count);

// The DATA start the write and compare dialogs (and tarvello-cli write and
// verify) propose: the chip-sized window of the image that holds all its
// data, 0 when none does.
std::int32_t proposed_data_start(const DataExtent& extent, ChipType chip);

// The DATA start that reaches the data: the proposal, or where the data
// begins when it spans windows.
std::int32_t data_way_out(const DataExtent& extent, ChipType chip);

// The window's words: "Data: $E000–$FFFF" ("Data: none").
std::string data_extent_text(const DataExtent& extent);

// A range that holds no data at all, only the fill of gaps: "The range
// $0000–$1FFF of the image holds no data; its data lies at $E000–$FFFF:
// use DATA start $E000 (57344)". Nothing when it holds data.
std::optional<std::string> no_data_refusal(const DataExtent& extent, ChipType chip,
                                           std::int32_t data_start, std::int32_t count);

// A range that holds part of the data: "The image's data at $C000–$DFFF is
// left out." Empty when it holds all of it (or none).
std::string left_out_note(const DataExtent& extent, std::int32_t data_start, std::int32_t count);

} // namespace tarvello
