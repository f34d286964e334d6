/*
 * Scans the port list's text line by line into ranges and searches them for a parallel port's
 * start, parsing afresh on each call.
 */
#include "ports/io_ports.h"

#include <cstdio>
#include <utility>

namespace tarvello {

std::vector<IoPortRange> io_port_ranges(std::string_view ioports) {
    std::vector<IoPortRange> ranges;
    std::size_t at = 0;
    while (at < ioports.size()) {
        std::size_t end = ioports.find('\n', at);
        if (end == std::string_view::npos) {
            end = ioports.size();
        }
        const std::string line(ioports.substr(at, end - at));
        at = end + 1;
        IoPortRange range;
        char holder[64] = {};
        // All three conversions must succeed, so a line without the colon or a holder is skipped;
        // " 0378-037a : parport0" gives 0x378, 0x37A and "parport0".
        if (std::sscanf(line.c_str(), " %x-%x : %63s", &range.first, &range.last, holder) == 3) {
            range.holder = holder;
            ranges.push_back(std::move(range));
        }
    }
    return ranges;
}

bool lists_parallel_port(std::string_view ioports, unsigned first) {
    for (const IoPortRange& range : io_port_ranges(ioports)) {
        if (range.first == first && range.parallel_port()) {
            return true;
        }
    }
    return false;
}

} // namespace tarvello
