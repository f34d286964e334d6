#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvello {

// The rules of the two overlay editors, apart from the widgets.

// Keeps the characters that are digits 0-9 or upper-case A-F, in order.
std::string filter_hex_text(std::string_view text);

// Value of the first two hex digits of a text that holds only 0-9 and A-F.
std::uint8_t hex_pair_value(std::string_view text);

// Outcome of committing the hex editor over a cell that showed `old_text`.
struct HexCommit {
    std::string text;     // what the cell shows afterwards
    std::uint8_t value;   // the byte it stands for
    bool changed = false; // the text differs from the old one
};
// An empty field keeps the old text; a single digit stands for 0X.
HexCommit commit_hex(std::string_view field_text, std::string_view old_text);

// The cell after (c, r) on a page of 16 x 16: the next column, then the
// next row, and after (15, 15) back to (0, 0) of the same page.
struct GridCell {
    int col = 0;
    int row = 0;
    bool operator==(const GridCell&) const = default;
};
GridCell next_cell(GridCell cell);

// Whether a cell holds data, by the blank forms the page display uses: a
// blank hex cell holds one space, a blank character cell nothing.
inline bool hex_cell_holds_data(std::string_view text) {
    return !text.empty() && text != " ";
}

} // namespace tarvello
