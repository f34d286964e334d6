/*
 * Decides what a --port text names and whether a raw base may be used. The parser tries the hex
 * form first, then refuses plain decimals, then takes an absolute path; a refusal fills the error
 * and leaves the value untouched. The base check is a separate step that searches the kernel's
 * list, so a parsed base is not yet known to be a parallel port.
 */
#include "ports/port_value.h"

#include "ports/io_ports.h"

#include <cstdio>

namespace tarvello {

namespace {

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool all_decimal(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

} // namespace

bool parse_port_value(std::string_view text, PortValue& value, std::string& error) {
    if (text.empty()) {
        error = "--port needs a device path or a hex address";
        return false;
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string_view digits = text.substr(2);
        // More than four digits fail here, before the loop, so the base stays 0 and cannot
        // overflow.
        bool good = !digits.empty() && digits.size() <= 4;
        unsigned base = 0;
        for (const char c : digits) {
            good = good && is_hex_digit(c);
            if (good) {
                // Setting bit 0x20 folds upper case letters to lower; "0x378" runs through 3, 55
                // and 888.
                base =
                    base * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
            }
        }
        // The port spans base..base+2, all within the 16-bit I/O space.
        if (!good || base == 0 || base > 0xFFFD) {
            error = "--port: " + quoted(text) + " is not an I/O address from 0x1 to 0xFFFD";
            return false;
        }
        value = PortBase{static_cast<std::uint16_t>(base)};
        return true;
    }
    // This comes before the path test so that "888" gets the hint about hex and not the general
    // message.
    if (all_decimal(text)) {
        error = "--port: " + quoted(text) +
                " is a decimal number; give an I/O address in hex (0x378) or a device path "
                "(/dev/parport0)";
        return false;
    }
    if (text.front() != '/') {
        error = "--port: " + quoted(text) +
                " is neither a hex I/O address (0x378) nor a device path starting with /";
        return false;
    }
    value = PortDevice{std::string(text)};
    return true;
}

std::string check_parallel_port_base(std::uint16_t base, std::string_view ioports) {
    bool any_address = false;
    for (const IoPortRange& range : io_port_ranges(ioports)) {
        if (range.first == base && range.parallel_port()) {
            return {};
        }
        // One nonzero address proves that the list is readable; with all of them 0, a missing
        // match says nothing about the base.
        any_address = any_address || range.first != 0 || range.last != 0;
    }
    // A text without a single range, such as an empty one, ends here too.
    if (!any_address) {
        return "--port " + hex(base) +
               ": cannot check that this is a parallel port (/proc/ioports shows its addresses "
               "to root only); raw port I/O needs root anyway";
    }
    return "--port " + hex(base) +
           ": the kernel lists no parallel port at this address (see /proc/ioports), and raw "
           "I/O there could drive any other device; give --force-port for a port card the "
           "kernel does not list";
}

} // namespace tarvello
