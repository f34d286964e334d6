// The documents that go out with the program list the chips the board
// takes, written out by hand; the program's own texts are made from the
// chip table. Every list in a document must be the table's, so a row added
// to the table cannot leave a manual page or the package saying less.
#include "protocol/chip_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tarvello {
namespace {

// The text with every run of white space made one space: troff, XML and
// CMake strings break their lines anywhere in a list.
std::string flowing_text(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    std::string flowing;
    for (const char c : text.str()) {
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (!space) {
            flowing += c;
        } else if (!flowing.empty() && flowing.back() != ' ') {
            flowing += ' ';
        }
    }
    // A CMake string continues on the next line after a backslash.
    return std::regex_replace(flowing, std::regex(R"(\\ )"), " ");
}

std::string names_joined(const std::string& separator) {
    std::string text;
    for (const ChipSpec& row : chip_table) {
        text += (text.empty() ? "" : separator) + std::string(row.name);
    }
    return text;
}

// A chip name as the documents write one: "2764", "27C512".
const std::string name = R"(\b[0-9]{2}[0-9A-Z]{2,}\b)";

// The lists in words, "2764, 27128, 27256 or 27512" and the same with
// "and", and the alternatives of a usage line, "2764\|27128\|27256\|27512"
// (Markdown escapes the bar in a table) or "2764|27128|...".
std::vector<std::string> lists_in(const std::string& text) {
    const std::regex in_words(name + "(?:, " + name + ")+ (?:or|and) " + name);
    const std::regex alternatives(name + R"((?:\\?\|)" + name + ")+");
    std::vector<std::string> lists;
    for (const std::regex& form : {in_words, alternatives}) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), form);
             it != std::sregex_iterator(); ++it) {
            lists.push_back(it->str());
        }
    }
    return lists;
}

// The table's list in the form the document's list has.
std::string table_list_like(const std::string& list) {
    if (list.find(" and ") != std::string::npos) {
        return chip_names_text("and");
    }
    if (list.find(" or ") != std::string::npos) {
        return chip_names_text("or");
    }
    return names_joined(list.find("\\|") != std::string::npos ? "\\|" : "|");
}

// The part numbers of 27-series EPROMs a text names ("27C256", "2764A",
// "27C010") that the chip table does not take.
std::vector<std::string> unknown_parts_in(const std::string& text) {
    const std::regex part(R"(\b27C?[0-9]{2,4}[A-Z]?\b)");
    std::vector<std::string> unknown;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), part);
         it != std::sregex_iterator(); ++it) {
        if (find_chip_name(it->str()) == nullptr) {
            unknown.push_back(it->str());
        }
    }
    return unknown;
}

const char* const documents[] = {
    "shell/tarvello.1", "cli/tarvello-cli.1",
    "README.md",        "resources/desktop/org.tarvello.Tarvello.metainfo.xml",
    "debian/control",
};

TEST(DocumentChipLists, EveryListIsTheChipTables) {
    const std::string root = TARVELLO_SOURCE_DIR;
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        const std::vector<std::string> lists = lists_in(flowing_text(root + "/" + document));
        // Each of them says which chips the program is for.
        EXPECT_FALSE(lists.empty());
        for (const std::string& list : lists) {
            EXPECT_EQ(list, table_list_like(list));
        }
    }
}

// A document that tells of the 27C and A names tells of names -t takes.
TEST(DocumentChipLists, EveryPartNumberIsANameOfTheTable) {
    const std::string root = TARVELLO_SOURCE_DIR;
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        EXPECT_EQ(unknown_parts_in(flowing_text(root + "/" + document)),
                  std::vector<std::string>{});
    }
    EXPECT_EQ(unknown_parts_in("a 27C256 or 2764A, not a 27C010, 2716 or 27256B"),
              (std::vector<std::string>{"27C010", "2716", "27256B"}));
}

// The check itself: a list that lacks a row of the table, or has one too
// many, is caught in each form.
TEST(DocumentChipLists, AListThatDiffersFromTheTableIsFound) {
    const std::string full = chip_names_text("or");
    const std::string wrong_last = full.substr(0, full.rfind(" or ")) + " or 28F010";
    for (const std::string& text : std::vector<std::string>{
             "compares 2764, 27128 and 27256 EPROMs", "reads " + wrong_last + " chips",
             "--sim-chip 2764\\|27128\\|27256", "-t 2764|27128|27256|27512|27C512"}) {
        SCOPED_TRACE(text);
        const std::vector<std::string> lists = lists_in(text);
        ASSERT_EQ(lists.size(), 1U);
        EXPECT_NE(lists[0], table_list_like(lists[0]));
    }
    const std::vector<std::string> lists = lists_in("the chip: " + full + ".");
    ASSERT_EQ(lists.size(), 1U);
    EXPECT_EQ(lists[0], table_list_like(lists[0]));
}

} // namespace
} // namespace tarvello
