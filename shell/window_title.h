#pragma once

#include <QString>

namespace tarvello {

struct OpenedPort;

// What the main window's title is made from.
struct TitleFacts {
    // A file loaded or a chip read; before that the title names only the
    // program.
    bool has_image = false;
    // The file the image was loaded from or last saved to; empty for an
    // image read from a chip and not saved yet.
    QString file_path;
    // Edits that a load, read or exit would lose.
    bool unsaved = false;
    // What the title says of the board ("simulated 27512 board"); empty
    // with real hardware.
    QString board_note;
};

// "*monitor.hex — Tarvello — simulated 27512 board", as desktop programs
// title a document: the file's name first, so it shows in a narrow task
// bar, a star before it while there are unsaved changes, then the program.
// An image without a file is "Untitled"; with no image it is the program's
// name alone. The board note goes last: nothing else on the window says
// that no hardware is attached.
QString window_title(const TitleFacts& facts);

// The note for a port: "simulated 27512 board", "simulated board" when the
// chip is not known, empty for a real port.
QString board_title_note(const OpenedPort& port);

} // namespace tarvello
