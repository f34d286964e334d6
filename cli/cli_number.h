#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvello {

// A number as a user types it on the command line: decimal ("32768"), C hex
// ("0x8000") or the assembler's hex ("$8000"). The whole text must be the
// number: no sign, no blanks, no second prefix. Values up to 2^31 - 1; a
// larger one, like any malformed text, gives nothing.
std::optional<std::int32_t> parse_cli_number(std::string_view text);

} // namespace tarvello
