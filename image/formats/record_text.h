#pragma once

#include "image/formats/data_file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello {

// The text of an Intel HEX or S-record file, line by line, and the
// hexadecimal digits of a record: what both formats share. A line ends in
// LF or CR LF; a line that holds nothing but spaces, tabs and carriage
// returns is blank and carries no record in either format.
class RecordText {
public:
    // `text` must outlive this object.
    explicit RecordText(const std::vector<std::uint8_t>& text);

    // Moves to the next line that is not blank; false when none is left.
    bool next_line();
    // The current line's number, from 1, and its text without the line end.
    int line_number() const { return line_number_; }
    std::string_view line() const { return line_; }
    // The number of the line the text ends on: the one after the last line
    // end. A record that should have come and did not is missed there.
    int end_line() const { return end_line_; }

    // The file refused for `reason` at the current line.
    LoadResult refused(const std::string& reason) const;

    // The bytes that the hexadecimal digits from column `first_column` (from
    // 1) of the current line to its end spell, two digits a byte, upper or
    // lower case. Empty when they are all digits and pair up; otherwise why
    // not ("'G' in column 12 is not a hexadecimal digit").
    std::string decode_hex(std::size_t first_column, std::vector<std::uint8_t>& bytes) const;

private:
    std::string_view text_;
    std::size_t next_ = 0; // where the line after the current one starts
    std::string_view line_;
    int line_number_ = 0;
    int end_line_ = 1;
};

// A format_error with "line 7: " + `reason`, the form every refusal of a
// record file takes.
LoadResult refused_at_line(int line, const std::string& reason);

// One record line at the end of `text`: `start` (":", "S1"), then each of
// `bytes` as two upper-case hexadecimal digits, then LF.
void append_record_line(std::vector<std::uint8_t>& text, std::string_view start,
                        const std::vector<std::uint8_t>& bytes);

// "F2": a byte as two upper-case hexadecimal digits, as the messages give
// the bytes of a record.
std::string hex_byte_text(std::uint8_t value);

// "1 byte", "3 bytes": `count` with `noun`, plural unless it is 1.
std::string count_text(std::size_t count, const std::string& noun);

} // namespace tarvello
