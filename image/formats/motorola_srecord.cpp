/*
 * Turns Motorola S-records into an image and back. Decoding looks up the width of the address
 * field by the type digit, then checks length and checksum before it uses the fields. Data records
 * go to a RecordImage at the absolute address they carry, so unlike Intel HEX no base passes from
 * line to line. What does carry over are the counts of records seen and the place of the end
 * record, which decide whether a header, a count or a further record is still acceptable. The
 * first fault ends the load; encoding writes a header, the data and an end record in that order.
 */
#include "image/formats/motorola_srecord.h"

#include "image/formats/record_image.h"
#include "image/formats/record_text.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace tarvello {

namespace {

// The bytes of the address field each record type has (0 where the type
// does not exist).
constexpr std::size_t address_sizes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

// The S-record checksum: the ones' complement of the sum of the length,
// address and data bytes.
std::uint8_t checksum_of(const std::uint8_t* bytes, std::size_t count) {
    // The bytes 03 00 00 of an S9 record add up to 3, and the low byte of the complement is FC.
    const unsigned sum = std::accumulate(bytes, bytes + count, 0u);
    return static_cast<std::uint8_t>(~sum & 0xFF);
}

// The number that bytes from `first` to `last` give, high byte first.
std::uint64_t big_endian(std::vector<std::uint8_t>::const_iterator first,
                         std::vector<std::uint8_t>::const_iterator last) {
    // The start value sets the type of the whole fold; with a plain 0 the running value would be
    // an int and too narrow for a four-byte address. The bytes 01 02 give 0x0102.
    return std::accumulate(
        first, last, std::uint64_t{0},
        [](std::uint64_t value, std::uint8_t byte) { return value << 8 | byte; });
}

std::string record_name(int type) {
    return "S" + std::to_string(type);
}

// An S-record with a 16-bit address: S0, S1 or S9.
void append_record(std::vector<std::uint8_t>& text, char type, std::uint16_t address,
                   const std::uint8_t* data, std::size_t count) {
    // The length counts the address, the data and the checksum.
    std::vector<std::uint8_t> record;
    record.reserve(count + 4);
    // Two address bytes, the data and the checksum: 16 data bytes give 0x13. The count must
    // therefore stay at 252 or below to fit the byte.
    record.push_back(static_cast<std::uint8_t>(count + 3));
    record.push_back(static_cast<std::uint8_t>(address >> 8));
    record.push_back(static_cast<std::uint8_t>(address & 0xFF));
    for (std::size_t i = 0; i < count; ++i) {
        record.push_back(data[i]);
    }
    record.push_back(checksum_of(record.data(), record.size()));
    // The braces make a string of these two characters; parentheses would ask for as many copies
    // of the type as the character code of 'S'.
    append_record_line(text, std::string{'S', type}, record);
}

} // namespace

LoadResult decode_motorola_srecord(const std::vector<std::uint8_t>& file) {
    RecordText text(file);
    RecordImage image;
    std::vector<std::uint8_t> record;
    int records = 0;      // of any type
    int data_records = 0; // S1, S2 and S3, for the count records
    // Line numbers start at 1, so 0 stands for no end record yet.
    int end_line = 0;     // where the end record was, once there was one
    int end_type = 0;
    while (text.next_line()) {
        const std::string_view line = text.line();
        if (!line.starts_with('S')) {
            return text.refused("not an S-record: the line does not start with 'S'");
        }
        if (line.size() < 2) {
            return text.refused("the record has no type after the 'S'");
        }
        // A character that is no digit becomes -1, which is refused before it can index the table.
        // S4 is refused by its table entry of 0.
        const int type = line[1] >= '0' && line[1] <= '9' ? line[1] - '0' : -1;
        if (type < 0 || address_sizes[type] == 0) {
            return text.refused(std::string(line.substr(0, 2)) +
                                " is not an S-record type (S0 to S3, S5 to S9)");
        }
        // Tested after the type, so stray text behind the end record is reported as no S-record,
        // while a well-formed type gets this message.
        if (end_line > 0) {
            return text.refused("a record after the " + record_name(end_type) +
                                " end record on line " + std::to_string(end_line));
        }
        if (const std::string fault = text.decode_hex(3, record); !fault.empty()) {
            return text.refused(fault);
        }
        // A line of only the type, such as S1, decodes without fault to no bytes, and record[0]
        // below needs one.
        if (record.empty()) {
            return text.refused("the record has no length byte");
        }
        const std::size_t length = record[0];
        if (record.size() - 1 != length) {
            return text.refused("the length byte says " + std::to_string(length) +
                                " bytes follow it, the record has " +
                                std::to_string(record.size() - 1));
        }
        const std::size_t address_size = address_sizes[type];
        // Keeps the data size computed below from wrapping under zero. An S1 record needs a length
        // of at least 3, an S3 record 5.
        if (length < address_size + 1) {
            return text.refused("the length byte says " + std::to_string(length) +
                                ", too few for an " + record_name(type) +
                                " record: its address and checksum take " +
                                std::to_string(address_size + 1));
        }
        const std::uint8_t given = record.back();
        const std::uint8_t computed = checksum_of(record.data(), record.size() - 1);
        if (given != computed) {
            return text.refused("checksum is " + hex_byte_text(given) +
                                ", the record's bytes give " + hex_byte_text(computed));
        }
        const auto field = record.cbegin() + 1;
        const std::uint64_t address =
            big_endian(field, field + static_cast<std::ptrdiff_t>(address_size));
        const std::uint8_t* data = record.data() + 1 + address_size;
        // For S1 with length 0x13, 19 - 2 - 1 leaves 16 data bytes.
        const std::size_t data_size = length - address_size - 1;
        std::string fault;
        switch (type) {
        case 0:
            // The counter still excludes this record, so a header on the first record line passes
            // and a second header is refused. The name in the header is not looked at.
            if (records > 0) {
                fault = "an S0 header record after other records; a header comes first";
            } else if (address != 0) {
                fault = "the S0 header record has address " + hex_byte_text(record[1]) +
                        hex_byte_text(record[2]) + "; a header's address is 0000";
            }
            break;
        case 1:
        case 2:
        case 3:
            ++data_records;
            if (data_size == 0) {
                fault = record_name(type) + " data record without data";
            } else {
                // S3 addresses reach 32 bits and are passed on unnarrowed, so one above 0xFFFF is
                // refused and not folded into the image.
                fault = image.add(address, data, data_size);
            }
            break;
        case 5:
        case 6: {
            // The count is normally the address field (16 bits in S5, 24
            // in S6); a writer that puts more bytes there means them as
            // one larger number.
            const auto count_bytes = record.cbegin() + 1;
            // The range runs from behind the length byte up to the checksum, whatever width the
            // table gives. An S5 record with 01 00 00 thus counts 65536.
            const auto count_end = record.cend() - 1;
            if (count_end - count_bytes > 4) {
                fault = "the " + record_name(type) + " count record holds " +
                        std::to_string(count_end - count_bytes) + " bytes, more than a count takes";
                break;
            }
            const std::uint64_t count = big_endian(count_bytes, count_end);
            // Compared with the data records so far, so a count record may stand in the middle of
            // a file and there may be several.
            if (count != static_cast<std::uint64_t>(data_records)) {
                fault = "the " + record_name(type) + " count record says " +
                        count_text(count, "data record") + ", the file has " +
                        std::to_string(data_records) + " before it";
            }
            break;
        }
        // The type need not match the data records: S1 data closed by S7 is accepted.
        default: // 7, 8, 9
            if (data_size != 0) {
                fault = "the " + record_name(type) + " end record holds " +
                        count_text(data_size, "byte") + " after its start address";
            }
            end_line = text.line_number();
            end_type = type;
            break;
        }
        if (!fault.empty()) {
            return text.refused(fault);
        }
        // Counted only once the record is accepted, which the header test above relies on.
        ++records;
    }
    // There is no test for a missing end record, so a file cut off between two lines loads as far
    // as it goes.
    return image.finish(ImageFormat::motorola_srecord);
}

// A size of 0 gives the header and the end record only. The space reserved allows three records
// beyond the full ones: the header, a shorter last data record and the end.
std::vector<std::uint8_t> encode_motorola_srecord(const std::uint8_t* data, std::int32_t size) {
    constexpr std::int32_t record_bytes = 16;
    // An array of characters and not a string literal, so that sizeof counts 8 bytes without a
    // closing zero.
    static constexpr std::uint8_t program[] = {'T', 'a', 'r', 'v', 'e', 'l', 'l', 'o'};
    std::vector<std::uint8_t> text;
    // "S113AAAA" + 32 digits + checksum + LF = 42 characters a full record.
    text.reserve(static_cast<std::size_t>(size / record_bytes + 3) * 42);
    append_record(text, '0', 0, program, sizeof program);
    // The 32-bit counter can reach 65536 and end the loop; the cast to 16 bits applies only to
    // addresses below that.
    for (std::int32_t address = 0; address < size; address += record_bytes) {
        const std::int32_t count = std::min(record_bytes, size - address);
        append_record(text, '1', static_cast<std::uint16_t>(address), data + address,
                      static_cast<std::size_t>(count));
    }
    append_record(text, '9', 0, nullptr, 0);
    return text;
}

} // namespace tarvello
