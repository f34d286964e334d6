#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvello {

// A number as a user types it on a command line: decimal ("32768"), C hex
// ("0x8000") or the assembler's hex ("$8000"). The whole text must be the
// number: no sign, no blanks, no second prefix. A malformed text, or one
// beyond 64 bits, gives nothing; the caller checks its own range.
std::optional<std::uint64_t> parse_typed_number(std::string_view text);

} // namespace tarvello
