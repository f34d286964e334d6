/*
 * Reads record files line by line for both decoders and writes the lines of both encoders. A
 * RecordText steps through the text without copying it; next_line picks the current line, which
 * decode_hex turns into bytes and refused names by number in an error. The free functions below
 * serve the encoders and the wording of messages.
 */
#include "image/formats/record_text.h"

#include <algorithm>
#include <cstdio>

namespace tarvello {

namespace {

// Counting CR as blank lets a last line holding just a CR be skipped.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// A character the way a message can show it: a printable one in quotes,
// the invisible ones by name or by value.
std::string character_text(char c) {
    if (c == ' ') {
        return "a space";
    }
    if (c == '\t') {
        return "a tab";
    }
    // A plain char may be signed; without this, bytes from 0x80 up could turn negative and print
    // with extra digits.
    const auto value = static_cast<unsigned char>(c);
    if (value > 0x20 && value < 0x7F) {
        return std::string("'") + c + "'";
    }
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02X", static_cast<unsigned>(value));
    return text;
}

} // namespace

// Keeps a view of the caller's vector, which must outlive this object and stay unchanged.
RecordText::RecordText(const std::vector<std::uint8_t>& text)
    : text_(reinterpret_cast<const char*>(text.data()), text.size()) {
    // Text that ends in a line feed gives the number of the line after it: two such lines give 3.
    end_line_ = 1 + static_cast<int>(std::count(text_.begin(), text_.end(), '\n'));
}

bool RecordText::next_line() {
    while (next_ < text_.size()) {
        const std::size_t start = next_;
        std::size_t end = text_.find('\n', start);
        const bool line_feed = end != std::string_view::npos;
        if (!line_feed) {
            end = text_.size();
        }
        next_ = line_feed ? end + 1 : end;
        // Skipped blank lines count too, so messages give the line an editor shows.
        ++line_number_;
        line_ = text_.substr(start, end - start);
        // The CR of a CR LF line end; a CR that ends the text is one alone.
        if (line_feed && line_.ends_with('\r')) {
            line_.remove_suffix(1);
        }
        if (!std::all_of(line_.begin(), line_.end(), blank)) {
            return true;
        }
    }
    line_ = {};
    return false;
}

LoadResult RecordText::refused(const std::string& reason) const {
    return refused_at_line(line_number_, reason);
}

std::string RecordText::decode_hex(std::size_t first_column,
                                   std::vector<std::uint8_t>& bytes) const {
    bytes.clear();
    // The limit matters for a line shorter than the prefix, where substr would throw.
    const std::string_view digits = line_.substr(std::min(first_column - 1, line_.size()));
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (hex_value(digits[i]) < 0) {
            const std::string column = std::to_string(first_column + i);
            // A carriage return inside a line: the file's lines end in CR
            // alone (old Macintosh text), which neither format has.
            if (digits[i] == '\r') {
                return "a carriage return in column " + column +
                       " without a line feed after it; lines end in LF or CR LF";
            }
            return character_text(digits[i]) + " in column " + column +
                   " is not a hexadecimal digit";
        }
    }
    // An even count is what lets the second loop read digits in pairs; the first loop has already
    // ruled out a value of -1.
    if (digits.size() % 2 != 0) {
        return "the record has an odd number of hexadecimal digits (" +
               std::to_string(digits.size()) + ")";
    }
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        // The digits 1F give 1 * 16 + 15 = 31.
        bytes.push_back(
            static_cast<std::uint8_t>(hex_value(digits[i]) * 16 + hex_value(digits[i + 1])));
    }
    return {};
}

LoadResult refused_at_line(int line, const std::string& reason) {
    LoadResult result;
    result.status = LoadStatus::format_error;
    result.reason = "line " + std::to_string(line) + ": " + reason;
    return result;
}

// The prefix goes in as it is and only the bytes become digits, high half first: 0xA7 is written
// as A7.
void append_record_line(std::vector<std::uint8_t>& text, std::string_view start,
                        const std::vector<std::uint8_t>& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    text.insert(text.end(), start.begin(), start.end());
    for (const std::uint8_t value : bytes) {
        text.push_back(static_cast<std::uint8_t>(digits[value >> 4]));
        text.push_back(static_cast<std::uint8_t>(digits[value & 0x0F]));
    }
    text.push_back('\n');
}

std::string hex_byte_text(std::uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
    return text;
}

// Only for nouns that take a plain s: 1 byte, but 0 bytes.
std::string count_text(std::size_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

} // namespace tarvello
