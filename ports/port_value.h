#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tarvello {

// What --port names: a ppdev device path, or a raw I/O base address.
struct PortDevice {
    std::string path;
};
struct PortBase {
    std::uint16_t base;
};
using PortValue = std::variant<PortDevice, PortBase>;

// Reads a --port value strictly. A base is "0x" and one to four hex digits,
// nothing else (no blanks, signs or second prefix), from 0x1 to 0xFFFD so
// that base+2 stays in the I/O space; a device is an absolute path. A bare
// decimal number is refused rather than taken for a file name: it is
// almost always a base address written in decimal. Returns false with
// `error` saying what is wrong.
bool parse_port_value(std::string_view text, PortValue& value, std::string& error);

// Raw port I/O can reach any I/O port, so it is only allowed at a base that
// the kernel lists in /proc/ioports as a parallel port ("0378-037a :
// parport0"). `ioports` is that file's text. Returns an empty text when the
// base is listed, else the refusal (naming --force-port, for a card the
// kernel does not list).
std::string check_parallel_port_base(std::uint16_t base, std::string_view ioports);

} // namespace tarvello
