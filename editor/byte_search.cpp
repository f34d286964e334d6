/*
 * Searches an image for a byte string by plain comparison at each offset, going round past the end
 * or the start once. find_next and find_previous begin one byte beside the current offset, so
 * overlapping matches are found too. The result's wrapped flag tells search_note what to say.
 */
#include "editor/byte_search.h"

#include <algorithm>
#include <cstring>

namespace tarvello {

namespace {

// The caller must keep at between 0 and size minus length; nothing is checked here.
bool matches_at(std::span<const std::uint8_t> image, std::string_view pattern, std::int64_t at) {
    return std::memcmp(image.data() + at, pattern.data(), pattern.size()) == 0;
}

} // namespace

SearchResult find_bytes(std::span<const std::uint8_t> image, std::string_view pattern,
                        std::int64_t from, SearchDirection direction) {
    const auto size = static_cast<std::int64_t>(image.size());
    const auto length = static_cast<std::int64_t>(pattern.size());
    // An empty pattern would match everywhere, and a longer one would make last negative.
    if (length == 0 || length > size) {
        return {};
    }
    // The last offset a match may start at without running past the end.
    const std::int64_t last = size - length;
    if (direction == SearchDirection::forward) {
        const std::int64_t start = std::max<std::int64_t>(from, 0);
        for (std::int64_t at = start; at <= last; ++at) {
            if (matches_at(image, pattern, at)) {
                return {true, static_cast<std::int32_t>(at), false};
            }
        }
        // Covers just the offsets the first loop skipped. With size 10, length 3 and from 9, last
        // is 7: the first loop runs not at all and this one tries 0 to 7.
        for (std::int64_t at = 0; at < std::min(start, last + 1); ++at) {
            if (matches_at(image, pattern, at)) {
                return {true, static_cast<std::int32_t>(at), true};
            }
        }
        return {};
    }
    const std::int64_t start = std::min(from, last);
    for (std::int64_t at = start; at >= 0; --at) {
        if (matches_at(image, pattern, at)) {
            return {true, static_cast<std::int32_t>(at), false};
        }
    }
    // A start of -1, as find_previous gives from offset 0, leaves the whole image to this loop;
    // the floor of -1 keeps at from going negative.
    for (std::int64_t at = last; at > std::max<std::int64_t>(start, -1); --at) {
        if (matches_at(image, pattern, at)) {
            return {true, static_cast<std::int32_t>(at), true};
        }
    }
    return {};
}

SearchResult find_next(std::span<const std::uint8_t> image, std::string_view pattern,
                       std::int32_t current) {
    // Widened before adding, so the largest int32 cannot overflow. A sole match at current is
    // found again, marked as wrapped.
    return find_bytes(image, pattern, std::int64_t{current} + 1, SearchDirection::forward);
}

SearchResult find_previous(std::span<const std::uint8_t> image, std::string_view pattern,
                           std::int32_t current) {
    return find_bytes(image, pattern, std::int64_t{current} - 1, SearchDirection::backward);
}

std::string search_note(const SearchResult& result, SearchDirection direction) {
    if (!result.found) {
        return "Not found";
    }
    if (!result.wrapped) {
        return {};
    }
    return direction == SearchDirection::forward ? "Passed the end, found from the start"
                                                 : "Passed the start, found from the end";
}

} // namespace tarvello
