/*
 * Turns the text typed into a hex cell into a byte and a cell text, and steps a position through a
 * 16 x 16 page. A commit pads a single digit, checks the text through the filter, and only then
 * converts it, because the conversion itself checks nothing.
 */
#include "editor/cell_edit.h"

namespace tarvello {

std::string filter_hex_text(std::string_view text) {
    std::string kept;
    for (char ch : text) {
        if (ch == '\0') {
            break;
        }
        if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')) {
            kept.push_back(ch);
        }
    }
    return kept;
}

std::uint8_t hex_pair_value(std::string_view text) {
    // 58 is the code after '9', so digits lose 48 and letters 55: "C3" gives 16 * 12 + 3 = 195.
    auto digit = [](char ch) { return ch < 58 ? ch - 48 : ch - 55; };
    return static_cast<std::uint8_t>(16 * digit(text[0]) + digit(text[1]));
}

HexCommit commit_hex(std::string_view field_text, std::string_view old_text) {
    std::string text(field_text);
    if (text.empty()) {
        text = std::string(old_text);
    } else if (text.size() == 1) {
        text = "0" + text;
    }
    HexCommit result;
    if (filter_hex_text(text).size() < 2 || text.size() < 2) {
        // Only a blank cell (" ") with an empty field gets here: nothing to
        // store, and the cell keeps its text.
        result.value = 0;
        result.changed = false;
        result.text = std::string(old_text);
        return result;
    }
    result.value = hex_pair_value(text);
    // A lone "5" over a cell that shows "05" was padded first and so counts as unchanged.
    result.changed = text != old_text;
    result.text = std::move(text);
    return result;
}

GridCell next_cell(GridCell cell) {
    if (cell.col < 15) {
        ++cell.col;
    } else {
        cell.col = 0;
        cell.row = cell.row < 15 ? cell.row + 1 : 0;
    }
    return cell;
}

} // namespace tarvello
