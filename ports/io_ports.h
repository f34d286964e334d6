#pragma once

// The kernel's list of I/O port ranges, /proc/ioports, as raw port I/O needs
// it: which driver holds the range at an address.

#include <string>
#include <string_view>
#include <vector>

namespace tarvello {

// One line of the list, "  0378-037a : parport0": nested ranges are
// indented. A process that is not root reads every address as 0.
struct IoPortRange {
    unsigned first = 0;
    unsigned last = 0;
    std::string holder;

    // Held by a parallel port driver ("parport0", "parport1", ...).
    bool parallel_port() const { return holder.starts_with("parport"); }
};

// Every range of the list's text, nested ones too; other lines are skipped.
std::vector<IoPortRange> io_port_ranges(std::string_view ioports);

// Whether the list has a parallel port's range starting at `first`.
bool lists_parallel_port(std::string_view ioports, unsigned first);

} // namespace tarvello
