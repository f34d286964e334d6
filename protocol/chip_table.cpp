/*
 * Words the chip tables' names as lists for messages: two functions each gather their names in
 * table order, one helper joins them, and the refusal text is built from both lists.
 */
#include "protocol/chip_table.h"

#include <vector>

namespace tarvello {

namespace {

std::string list_text(const std::vector<std::string_view>& names, std::string_view last_joint) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // The last of several names gets the joint instead of a comma; a single name gets
            // neither, and no names give an empty text.
            text += i + 1 == names.size() ? " " + std::string(last_joint) + " " : ", ";
        }
        text += names[i];
    }
    return text;
}

} // namespace

std::string chip_names_text(std::string_view last_joint) {
    std::vector<std::string_view> names;
    for (const auto& row : chip_table) {
        names.push_back(row.name);
    }
    return list_text(names, last_joint);
}

std::string other_chip_names_text(std::string_view last_joint) {
    std::vector<std::string_view> names;
    for (const ChipName& entry : chip_names) {
        // "2764A" has the type named "2764", so it stays; "2764" itself drops out.
        if (entry.name != chip_name(entry.type)) {
            names.push_back(entry.name);
        }
    }
    return list_text(names, last_joint);
}

std::string unknown_chip_text(std::string_view name) {
    return "'" + std::string(name) + "' is not " + chip_names_text("or") + " (also named " +
           other_chip_names_text("or") + ")";
}

} // namespace tarvello
