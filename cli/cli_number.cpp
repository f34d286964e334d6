/*
 * Narrows what parse_typed_number accepts to a non-negative int32, giving nothing for malformed
 * text or values above 2147483647.
 */
#include "cli/cli_number.h"

#include "ports/typed_number.h"

#include <limits>

namespace tarvello {

std::optional<std::int32_t> parse_cli_number(std::string_view text) {
    const auto value = parse_typed_number(text);
    if (!value || *value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

} // namespace tarvello
