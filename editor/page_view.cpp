/*
 * Turns bytes and addresses into padded text and works out, from a page number and the data size
 * alone, where the paging buttons lead. Nothing here keeps state: the caller holds the page number
 * and takes the new one from the result.
 */
#include "editor/page_view.h"

namespace tarvello {

namespace {
constexpr char hex_digits[] = "0123456789ABCDEF";
}

std::string hex_byte_form(std::uint8_t value) {
    return {hex_digits[value >> 4], hex_digits[value & 0x0F]};
}

std::string hex_address_form(std::int32_t address) {
    const auto low = static_cast<std::uint16_t>(address & 0xFFFF);
    return {'$', hex_digits[(low >> 12) & 0x0F], hex_digits[(low >> 8) & 0x0F],
            hex_digits[(low >> 4) & 0x0F], hex_digits[low & 0x0F]};
}

std::string dec_address_form(std::int32_t address) {
    const char* prefix = "";
    if (address < 10) {
        prefix = "0000";
    } else if (address < 100) {
        prefix = "000";
    } else if (address < 1000) {
        prefix = "00";
    } else if (address < 10000) {
        prefix = "0";
    }
    return prefix + std::to_string(address);
}

PageButtons page_buttons(std::int32_t page_number, std::int32_t data_size) {
    // Widened before multiplying, so that a large page number cannot overflow 32 bits.
    const std::int64_t base = static_cast<std::int64_t>(page_number) * page_bytes;
    PageButtons buttons;
    buttons.find = data_size > page_bytes;
    // With 512 bytes, page 0 gives 256 < 512, so a page follows; page 1 gives 512 < 512 and none
    // does.
    buttons.next_last = base + page_bytes < data_size;
    buttons.prev_first = page_number > 0;
    return buttons;
}

// 256 bytes give 255 / 256 = page 0, 257 bytes give page 1.
std::int32_t last_page(std::int32_t data_size) {
    // Integer division truncates toward zero, so an empty image gives page 0.
    return (data_size - 1) / page_bytes;
}

std::int32_t next_page(std::int32_t page_number, std::int32_t data_size) {
    if (static_cast<std::int64_t>(page_number) * page_bytes < data_size - page_bytes) {
        return page_number + 1;
    }
    return page_number;
}

std::int32_t previous_page(std::int32_t page_number) {
    return page_number > 0 ? page_number - 1 : page_number;
}

} // namespace tarvello
