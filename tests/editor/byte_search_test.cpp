/*
 * Checks the byte search over small in-memory images, from a single lookup up to the note shown to
 * the user. The case table fixes what find_bytes does with a start offset, a direction and a wrap.
 * The later tests build on that: they chain find_next and find_previous, feeding each offset found
 * into the next call, and turn results into text with search_note. Results are compared whole, so
 * a right offset with a wrong wrapped flag still fails.
 */
#include "editor/byte_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvello {
namespace {

// Gives a view that owns nothing: the string has to outlive every use of the span.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr auto forward = SearchDirection::forward;
constexpr auto backward = SearchDirection::backward;
// A default-made result stands for no match, so a miss must leave every compared field at its
// default.
constexpr SearchResult not_found{};

SearchResult at(std::int32_t offset, bool wrapped = false) {
    return {true, offset, wrapped};
}

// "AB" starts at 2, 6 and 14; the last one ends with the image.
const std::string image = "xxABxxABAxxxxxAB";

struct SearchCase {
    std::string pattern;
    std::int64_t from;
    SearchDirection direction;
    SearchResult expected;
};

// A match may start at the given offset itself, in both directions: AB from 2 forward is at 2,
// from 6 backward at 6. The wrapped flag is set once the search has to go round: from 15 forward
// no AB starts at 15 or later, so the answer is 2, wrapped. A start outside the image is allowed:
// -4 forward acts like 0, while -1 backward has nothing before it and wraps to 14.
const SearchCase search_cases[] = {
    {"AB", 0, forward, at(2)},
    {"AB", 2, forward, at(2)},
    {"AB", 3, forward, at(6)},
    {"AB", 7, forward, at(14)},
    {"AB", 15, forward, at(2, true)},
    {"AB", 16, forward, at(2, true)},
    {"AB", -4, forward, at(2)},
    {"AB", 15, backward, at(14)},
    {"AB", 13, backward, at(6)},
    {"AB", 6, backward, at(6)},
    {"AB", 1, backward, at(14, true)},
    {"AB", -1, backward, at(14, true)},
    {"ABA", 0, forward, at(6)},
    {"ABA", 7, forward, at(6, true)},
    {"ABA", 5, backward, at(6, true)},
    {"xAB", 0, forward, at(1)},
    {"BA", 0, backward, at(7, true)},
    {"ZZ", 0, forward, not_found},
    {"ZZ", 9, backward, not_found},
    {"", 0, forward, not_found},
    {image, 0, forward, at(0)},
    {image, 5, forward, at(0, true)},
    {image, 5, backward, at(0)},
    {image + "x", 0, forward, not_found},
    {image + "x", 0, backward, not_found},
};

TEST(ByteSearch, Cases) {
    for (const SearchCase& c : search_cases) {
        EXPECT_EQ(find_bytes(bytes_of(image), c.pattern, c.from, c.direction), c.expected)
            << "'" << c.pattern << "' from " << c.from
            << (c.direction == forward ? " forward" : " backward");
    }
}

TEST(ByteSearch, NoMatchRunsPastTheImagesDataEvenWhenTheBufferGoesOn) {
    // The buffer holds 64 KB whatever the image's size; a match may only
    // use the bytes below data_size.
    const std::string buffer = "xxxxAB";
    // The view is cut to xxxxA, so the B at offset 5 is out of reach and AB must not match, while
    // xA at 3 still fits.
    const std::span<const std::uint8_t> data = bytes_of(buffer).first(5);
    EXPECT_EQ(find_bytes(data, "AB", 0, forward), not_found);
    EXPECT_EQ(find_bytes(data, "AB", 4, backward), not_found);
    EXPECT_EQ(find_bytes(data, "xA", 0, forward), at(3));
    EXPECT_EQ(find_bytes(bytes_of(buffer).first(0), "A", 0, forward), not_found);
}

TEST(ByteSearch, RepeatedFindNextVisitsEveryMatchOnceAndThenWraps) {
    struct Step {
        std::string image;
        std::string pattern;
        std::int32_t start;
        std::vector<SearchResult> next;
        std::vector<SearchResult> previous;
    };
    const Step steps[] = {
        {image, "AB", 0, {at(2), at(6), at(14), at(2, true)}, {at(14, true), at(6), at(2)}},
        // Overlapping matches are each found: AAAA holds AA at 0, 1 and 2.
        {"AAAA", "AA", 0, {at(1), at(2), at(0, true)}, {at(2, true), at(1), at(0)}},
        // A single match is found again, after going round.
        {"xxAxx", "A", 2, {at(2, true)}, {at(2, true)}},
    };
    for (const Step& s : steps) {
        std::int32_t current = s.start;
        for (const SearchResult& expected : s.next) {
            const SearchResult result = find_next(bytes_of(s.image), s.pattern, current);
            EXPECT_EQ(result, expected) << s.image << ": next from " << current;
            // The next step starts from the match just found. Searching from that offset itself
            // would return it for ever, so find_next has to look from one beyond: after 2, from 3,
            // which gives 6.
            current = result.offset;
        }
        // The backward walk begins again at the case's own start, not where the forward walk
        // ended.
        current = s.start;
        for (const SearchResult& expected : s.previous) {
            const SearchResult result = find_previous(bytes_of(s.image), s.pattern, current);
            EXPECT_EQ(result, expected) << s.image << ": previous from " << current;
            current = result.offset;
        }
    }
}

TEST(ByteSearch, FindNextFromTheLastCellWrapsToTheStart) {
    // The image's last cell: one beyond it is the end, so the search goes round.
    EXPECT_EQ(find_next(bytes_of(image), "xx", 15), at(0, true));
    // One before offset 0 is below the image, so the search goes round to the last AB, at 14.
    EXPECT_EQ(find_previous(bytes_of(image), "AB", 0), at(14, true));
}

TEST(ByteSearch, NoteSaysWhichEndTheSearchWentPast) {
    EXPECT_EQ(search_note(at(3), forward), "");
    EXPECT_EQ(search_note(not_found, forward), "Not found");
    EXPECT_EQ(search_note(at(3, true), forward), "Passed the end, found from the start");
    EXPECT_EQ(search_note(at(3, true), backward), "Passed the start, found from the end");
}

} // namespace
} // namespace tarvello
