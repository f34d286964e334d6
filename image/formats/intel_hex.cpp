/*
 * Turns Intel HEX text into an image and back. Decoding takes one non-blank line at a time from a
 * RecordText, proves its length and checksum, and only then acts on its type. Data goes to a
 * RecordImage at a running base plus the record's own address; 02 and 04 records replace that
 * base, so the order of lines decides where data lands. The first fault ends the load with its
 * line number, and bytes are handed out only after the last line. Encoding cuts the image into
 * records from address 0 and closes with an end record.
 */
#include "image/formats/intel_hex.h"

#include "image/formats/record_image.h"
#include "image/formats/record_text.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace tarvello {

namespace {

enum RecordType : std::uint8_t {
    data_record = 0x00,
    end_of_file = 0x01,
    extended_segment_address = 0x02,
    start_segment_address = 0x03,
    extended_linear_address = 0x04,
    start_linear_address = 0x05,
};

// Length, two address bytes, type and checksum: a record without data.
constexpr std::size_t record_overhead = 5;

// The Intel checksum: the two's complement of the sum of the bytes before
// it, so that all bytes of a record add up to 0.
std::uint8_t checksum_of(const std::uint8_t* bytes, std::size_t count) {
    const unsigned sum = std::accumulate(bytes, bytes + count, 0u);
    // A sum with low byte 0 gives 0x100, which the cast turns into the wanted 0. The end record's
    // bytes 00 00 00 01 add up to 1 and give FF.
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

// The records of fixed size, by name, for the messages about them.
std::string type_name(std::uint8_t type) {
    switch (type) {
    case extended_segment_address:
        return "an extended segment address record (02)";
    case start_segment_address:
        return "a start segment address record (03)";
    case extended_linear_address:
        return "an extended linear address record (04)";
    case start_linear_address:
        return "a start linear address record (05)";
    default:
        return "a record of type " + hex_byte_text(type);
    }
}

// The records other than data that take a fixed number of bytes and an
// address field of 0000; empty when `record` is one, otherwise why not.
std::string check_fixed_record(const std::vector<std::uint8_t>& record, std::size_t length) {
    // Reads up to index 3 without a test of its own: the decoder has already refused records
    // shorter than five bytes.
    const std::uint8_t type = record[3];
    if (record[0] != length) {
        return type_name(type) + " holds " + count_text(length, "byte") + ", this one has " +
               std::to_string(record[0]);
    }
    if (record[1] != 0 || record[2] != 0) {
        return "the address field of " + type_name(type) + " must be 0000, it is " +
               hex_byte_text(record[1]) + hex_byte_text(record[2]);
    }
    return {};
}

// The count must fit the one length byte, so at most 255; the encoder passes 16 or fewer. The
// checksum goes in last because it covers everything pushed before it.
void append_record(std::vector<std::uint8_t>& text, std::uint16_t address, std::uint8_t type,
                   const std::uint8_t* data, std::size_t count) {
    std::vector<std::uint8_t> record;
    record.reserve(count + record_overhead);
    record.push_back(static_cast<std::uint8_t>(count));
    record.push_back(static_cast<std::uint8_t>(address >> 8));
    record.push_back(static_cast<std::uint8_t>(address & 0xFF));
    record.push_back(type);
    for (std::size_t i = 0; i < count; ++i) {
        record.push_back(data[i]);
    }
    record.push_back(checksum_of(record.data(), record.size()));
    append_record_line(text, ":", record);
}

} // namespace

LoadResult decode_intel_hex(const std::vector<std::uint8_t>& file) {
    RecordText text(file);
    RecordImage image;
    std::vector<std::uint8_t> record;
    // What an 02 or 04 record adds to the addresses of the data after it;
    // the later of the two counts.
    std::uint64_t base = 0;
    bool any_record = false;
    bool ended = false;
    while (text.next_line()) {
        // Blank lines never get here, so they may follow the end record while any other text is
        // refused.
        if (ended) {
            return text.refused("text after the end-of-file record");
        }
        if (!text.line().starts_with(':')) {
            return text.refused("not an Intel HEX record: the line does not start with ':'");
        }
        if (const std::string fault = text.decode_hex(2, record); !fault.empty()) {
            return text.refused(fault);
        }
        // Has to come before the reads of record[0] and record[3] below, and keeps the subtraction
        // of the overhead in the next message from going below zero.
        if (record.size() < record_overhead) {
            return text.refused("the record has " + count_text(record.size(), "byte") +
                                ", too few for length, address, type and checksum");
        }
        const std::size_t length = record[0];
        // Tested ahead of the checksum, so a line cut short is reported as a wrong length and not
        // as a bad checksum.
        if (record.size() != length + record_overhead) {
            return text.refused("the length byte says " + count_text(length, "data byte") +
                                ", the record has " +
                                std::to_string(record.size() - record_overhead));
        }
        const std::uint8_t given = record.back();
        const std::uint8_t computed = checksum_of(record.data(), record.size() - 1);
        if (given != computed) {
            return text.refused("checksum is " + hex_byte_text(given) +
                                ", the record's bytes give " + hex_byte_text(computed));
        }
        any_record = true;
        const std::uint8_t type = record[3];
        const std::uint16_t address = static_cast<std::uint16_t>(record[1] << 8 | record[2]);
        // With a length of 0 this points at the checksum, so the cases below must look at the
        // length before they read through it.
        const std::uint8_t* data = record.data() + 4;
        std::string fault;
        switch (type) {
        case data_record:
            if (length == 0) {
                fault = "data record (00) without data";
            } else {
                // The sum is 64 bits wide: the highest base, 0xFFFF0000, plus 0xFFFF does not
                // wrap, and add sees the true address and refuses it.
                fault = image.add(base + address, data, length);
            }
            break;
        case end_of_file:
            // Some tools put the start address in the end record's address
            // field (srec_cat does); it is taken as it comes.
            if (length != 0) {
                fault = "an end-of-file record (01) holds no data, this one has " +
                        count_text(length, "byte");
            }
            ended = true;
            break;
        case extended_segment_address:
        case extended_linear_address:
            fault = check_fixed_record(record, 2);
            if (fault.empty()) {
                // The new base replaces the old one, whichever type set it. The bytes 01 00 in an
                // 02 record give 0x1000, so data at 0020 lands at 0x1020; 00 01 in an 04 record
                // gives 0x10000, where data is refused. Widening before the shift matters, as
                // 0xFFFF shifted by 16 does not fit a 32-bit int.
                base = static_cast<std::uint64_t>(data[0] << 8 | data[1])
                       << (type == extended_segment_address ? 4 : 16);
            }
            break;
        case start_segment_address:
        case start_linear_address:
            // Only the form is checked; the base stays as it was.
            fault = check_fixed_record(record, 4);
            break;
        default:
            fault = "record type " + hex_byte_text(type) +
                    " is not an Intel HEX record type (00 to 05)";
            break;
        }
        // The cases only set the text, so their faults get the line number here, before another
        // line is read.
        if (!fault.empty()) {
            return text.refused(fault);
        }
    }
    // Catches a file that was cut off between two lines, which no check of a single record can
    // see. A file of blank lines only passes and becomes an empty image.
    if (any_record && !ended) {
        return refused_at_line(text.end_line(), "the file ends without an end-of-file record (01)");
    }
    return image.finish(ImageFormat::intel_hex);
}

// A size of 0 gives just the end record, :00000001FF. The space reserved has room for two records
// beyond the full ones: a shorter last one and the end record.
std::vector<std::uint8_t> encode_intel_hex(const std::uint8_t* data, std::int32_t size) {
    constexpr std::int32_t record_bytes = 16;
    std::vector<std::uint8_t> text;
    // ":10AAAA00" + 32 digits + checksum + LF = 44 characters a full record.
    text.reserve(static_cast<std::size_t>(size / record_bytes + 2) * 44);
    // The counter is wider than the 16-bit address field on purpose: for 65536 bytes it must reach
    // 65536 to stop, where a 16-bit one would wrap to 0 and never end.
    for (std::int32_t address = 0; address < size; address += record_bytes) {
        // For 20 bytes the second record, at 0010, holds the remaining 4.
        const std::int32_t count = std::min(record_bytes, size - address);
        append_record(text, static_cast<std::uint16_t>(address), data_record, data + address,
                      static_cast<std::size_t>(count));
    }
    append_record(text, 0, end_of_file, nullptr, 0);
    return text;
}

} // namespace tarvello
