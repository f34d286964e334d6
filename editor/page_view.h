#pragma once

#include <cstdint>
#include <string>

namespace tarvello {

// Text forms of the page display and the paging arithmetic. A page is 256
// bytes shown as sixteen rows of sixteen.
inline constexpr std::int32_t page_bytes = 256;

// Two upper-case hex digits of a byte, high nibble first ("0A", "FF").
std::string hex_byte_form(std::uint8_t value);
// "$" and four hex digits of the low 16 bits of an address ("$01F0").
std::string hex_address_form(std::int32_t address);
// An address in decimal, zero-padded on the left to five digits ("00496").
std::string dec_address_form(std::int32_t address);

// Which of the five buttons under the grids a page offers.
struct PageButtons {
    bool find = false;       // more than one page of data
    bool next_last = false;  // a page follows
    bool prev_first = false; // a page precedes
};
PageButtons page_buttons(std::int32_t page_number, std::int32_t data_size);

// The page moves of the four paging buttons.
std::int32_t last_page(std::int32_t data_size);
std::int32_t next_page(std::int32_t page_number, std::int32_t data_size);
std::int32_t previous_page(std::int32_t page_number);

} // namespace tarvello
