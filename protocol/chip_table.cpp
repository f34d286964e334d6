#include "protocol/chip_table.h"

namespace tarvello {

std::string chip_names_text(std::string_view last_joint) {
    std::string text;
    for (std::size_t i = 0; i < chip_table.size(); ++i) {
        if (i > 0) {
            text += i + 1 == chip_table.size() ? " " + std::string(last_joint) + " " : ", ";
        }
        text += chip_table[i].name;
    }
    return text;
}

} // namespace tarvello
