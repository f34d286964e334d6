/*
 * Builds the chip list as one string in two nested passes, over the rows of chip_table and, for
 * each row, over chip_names for the other names of its type, then adds a closing paragraph.
 */
#include "cli/chip_types_text.h"

#include "protocol/chip_table.h"

#include <cstdio>

namespace tarvello {

std::string chip_types_text() {
    std::string text;
    char line[160];
    for (const auto& row : chip_table) {
        const char* pin = row.vpp == VppPin::pin22 ? "pin 22 (/OE-Vpp)" : "pin 1";
        // %s needs a terminated string, so the table's texts are copied into std::string
        // temporaries, which live until the call returns. snprintf cuts a line after 159
        // characters, its newline included.
        std::snprintf(line, sizeof line, "%-7s %6d bytes  programs %s, Vpp on %s\n",
                      std::string(row.name).c_str(), row.size,
                      std::string(main_chip_name(row.type).programs).c_str(), pin);
        text += line;
        for (const ChipName& entry : chip_names) {
            // The row's own name already heads the block.
            if (entry.type != row.type || entry.name == row.name) {
                continue;
            }
            const std::string how = entry.writes_as_row
                                        ? "programs as the " + std::string(row.name)
                                        : "reads only: programs " + std::string(entry.programs);
            std::snprintf(line, sizeof line, "  %-7s %s\n", std::string(entry.name).c_str(),
                          how.c_str());
            text += line;
        }
    }
    return text +
           "A name that \"reads only\" is read, blank-checked and compared as its type, but\n"
           "write refuses it: the board's programming voltage is set on the board, and a\n"
           "setting for the type would be wrong for that chip. Names may be given in\n"
           "lower case (27c256).\n";
}

} // namespace tarvello
