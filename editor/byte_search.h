#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvello {

// Finding a byte string in the image, as Find, Find next and Find previous
// do: the search goes round, past the image's end back to its start (or the
// other way), and says when it did so the window can tell the user.

enum class SearchDirection { forward, backward };

struct SearchResult {
    bool found = false;
    std::int32_t offset = 0; // where the match starts, when found
    bool wrapped = false;    // the match lies on the far side of the wrap
    bool operator==(const SearchResult&) const = default;
};

// Looks for `pattern` in `image` (the image's data, data_size bytes; a
// match never runs past its end). Forward: the first match that starts at
// `from` or later, else the first from the image's start. Backward: the last
// match that starts at `from` or earlier, else the last of the image.
// `from` may lie outside the image: forward from the end or past it is a
// wrap to the start, backward from before 0 a wrap to the end. An empty
// pattern, or one longer than the image, is never found.
SearchResult find_bytes(std::span<const std::uint8_t> image, std::string_view pattern,
                        std::int64_t from, SearchDirection direction);

// Find next and Find previous from the match or cell at `current`: they
// start one byte beyond it, so repeating them steps through successive
// (also overlapping) matches instead of finding the same one again.
SearchResult find_next(std::span<const std::uint8_t> image, std::string_view pattern,
                       std::int32_t current);
SearchResult find_previous(std::span<const std::uint8_t> image, std::string_view pattern,
                           std::int32_t current);

// The note for the status of a search: empty for a plain find,
// "Not found" when there is no match, and which end the search went past
// when it wrapped.
std::string search_note(const SearchResult& result, SearchDirection direction);

} // namespace tarvello
