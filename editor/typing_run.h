#pragma once

#include <cstdint>
#include <functional>

class QKeyEvent;

namespace tarvello {

class ImageView;

// Typing straight into the grids, as in a hex editor: on the hex grid
// every two hex digits fill one byte and the cursor moves on, on the
// character grid every character does. The first digit of a byte waits in
// its cell until the second comes; Backspace takes back the last digit
// (into the byte before, within the run), Escape abandons the byte being
// typed, and Enter, a click elsewhere or any other move ends the run, a
// lone digit standing for 0X as in the cell editor.
class TypingRun {
public:
    // Stores one byte as one edit (the main window makes it an undoable step).
    using Store = std::function<void(std::int32_t offset, std::uint8_t value)>;

    TypingRun(ImageView& view, Store store);

    // A key on the hex or the character grid; true when the run took it.
    bool hex_key(const QKeyEvent* event);
    bool ascii_key(const QKeyEvent* event);

    // Ends the run: a byte with one digit typed is stored.
    void end();
    // Ends the run without storing the byte being typed.
    void abandon();
    bool running() const { return run_start_ >= 0; }
    bool typing() const { return high_digit_ >= 0; }

private:
    // Enter during a run ends it (and opens no editor).
    bool ends_run(const QKeyEvent* event);
    void start_if_idle();
    void store_and_move_on(std::int32_t offset, std::uint8_t value);
    void show_digit();

    ImageView& view_;
    Store store_;
    // Where the run began: Backspace goes no further back.
    std::int32_t run_start_ = -1;
    // The byte being typed and its first digit.
    std::int32_t cell_ = -1;
    int high_digit_ = -1;
    // The run filled the image's last byte: what is typed after it has no
    // byte to go to and is dropped, rather than typed over that byte again.
    bool past_end_ = false;
};

} // namespace tarvello
