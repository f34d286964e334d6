#include "protocol/board_wiring.h"

#include "protocol/board_lines.h"

namespace tarvello {

bool BoardWiring::unchanged_by(Held& held, std::uint8_t touched, std::uint8_t target) const {
    const bool unchanged = (held.known & touched) == touched &&
                           ((held.value ^ target) & touched) == 0 && skip_held_writes && !probing_;
    held.value = static_cast<std::uint8_t>((held.value & ~touched) | (target & touched));
    held.known = static_cast<std::uint8_t>(held.known | touched);
    return unchanged;
}

std::uint8_t BoardWiring::read_status(std::uint8_t mask) {
    // The end-of-pulse wait polls the port itself; every read through here
    // is taken with no pulse requested. A read through a failed port tells
    // nothing.
    const std::uint8_t status = port_.read_status();
    if (!port_.failed()) {
        idle_acknowledge_ =
            (status & board_lines::status_acknowledge) != 0 ? LineLevel::high : LineLevel::low;
    }
    return static_cast<std::uint8_t>(status & mask);
}

} // namespace tarvello
