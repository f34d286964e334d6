/*
 * Turns key presses on the hex and character grids into byte edits at the view's cursor. A run
 * begins with the first accepted key and remembers its starting offset, which limits Backspace. On
 * the hex grid the first digit is only held and displayed, and the model is read but not changed
 * until the second digit, or end(), passes the byte to the store callback. A return of false
 * leaves the key to the caller.
 */
#include "editor/typing_run.h"

#include "editor/hex_text.h"
#include "editor/image_view.h"
#include "image/image_model.h"

#include <QKeyEvent>

#include <optional>
#include <utility>

namespace tarvello {

namespace {

// The one character a key types, or a null character for a key that types
// nothing (or a command key with Ctrl, Alt or Meta).
QChar typed_character(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return {};
    }
    const QString text = event->text();
    // A character outside the basic plane arrives as two UTF-16 units, so the size test turns it
    // away too.
    if (text.size() != 1 || !text.at(0).isPrint()) {
        return {};
    }
    return text.at(0);
}

QChar upper_hex_digit(int value) {
    return QLatin1Char("0123456789ABCDEF"[value & 0xF]);
}

} // namespace

TypingRun::TypingRun(ImageView& view, Store store) : view_(view), store_(std::move(store)) {}

void TypingRun::start_if_idle() {
    // The start must be noted before the first byte moves the cursor, and later keys of the same
    // run leave it alone.
    if (run_start_ < 0) {
        run_start_ = view_.cursor();
        view_.clear_range();
    }
}

void TypingRun::show_digit() {
    view_.set_typing(cell_, QString(upper_hex_digit(high_digit_)) + QLatin1Char('_'));
}

void TypingRun::store_and_move_on(std::int32_t offset, std::uint8_t value) {
    // An unchanged byte makes no edit, so retyping the same value adds no undo step, yet the
    // cursor still advances.
    if (view_.model().byte_at(offset) != value) {
        store_(offset, value);
    }
    if (offset + 1 < view_.model().size()) {
        view_.set_cursor(offset + 1);
    } else {
        past_end_ = true;
    }
}

bool TypingRun::ends_run(const QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || !running()) {
        return false;
    }
    end();
    return true;
}

bool TypingRun::hex_key(const QKeyEvent* event) {
    if (ends_run(event)) {
        return true;
    }
    const ImageModel& model = view_.model();
    switch (event->key()) {
    case Qt::Key_Escape:
        // With no digit waiting, Escape is not taken and a run in progress goes on.
        if (!typing()) {
            return false;
        }
        abandon();
        return true;
    case Qt::Key_Backspace: {
        if (past_end_) {
            // Back onto the last byte, its first digit kept.
            past_end_ = false;
            // The cursor never left the last byte, so that byte is reopened rather than the one
            // before: 0x4F shows as "4_".
            cell_ = view_.cursor();
            high_digit_ = model.byte_at(cell_) >> 4;
            show_digit();
            return true;
        }
        // The first digit did not move the cursor or touch the model, so forgetting it is enough;
        // the run stays open.
        if (typing()) {
            high_digit_ = -1;
            cell_ = -1;
            view_.set_typing(-1);
            return true;
        }
        const std::int32_t back = view_.cursor() - 1;
        // At the start of the run Backspace is swallowed without effect; outside a run it goes
        // back to the caller.
        if (!running() || back < run_start_) {
            return running();
        }
        // The byte before keeps its first digit; the next digit replaces
        // its second.
        view_.set_cursor(back);
        cell_ = back;
        high_digit_ = model.byte_at(back) >> 4;
        show_digit();
        return true;
    }
    default:
        break;
    }
    const std::optional<int> digit = hex_digit_value(typed_character(event).unicode());
    if (!digit || !model.holds(view_.cursor())) {
        return false;
    }
    start_if_idle();
    if (past_end_) {
        return true;
    }
    if (!typing()) {
        cell_ = view_.cursor();
        high_digit_ = *digit;
        show_digit();
        return true;
    }
    const std::int32_t offset = cell_;
    // Typing 4 and then F gives 4 * 16 + 15 = 79, which is 0x4F.
    const auto value = static_cast<std::uint8_t>(high_digit_ * 16 + *digit);
    high_digit_ = -1;
    cell_ = -1;
    view_.set_typing(-1);
    store_and_move_on(offset, value);
    return true;
}

bool TypingRun::ascii_key(const QKeyEvent* event) {
    if (ends_run(event)) {
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Backspace: {
        if (past_end_) {
            // The cursor still stands on the last byte, so the next character replaces it.
            past_end_ = false;
            return true;
        }
        const std::int32_t back = view_.cursor() - 1;
        if (running() && back >= run_start_) {
            view_.set_cursor(back);
        }
        return running();
    }
    default:
        break;
    }
    const QChar ch = typed_character(event);
    // Only characters with an 8-bit code can be stored in a byte.
    if (ch.isNull() || ch.unicode() > 0xFF || !view_.model().holds(view_.cursor())) {
        return false;
    }
    start_if_idle();
    if (!past_end_) {
        store_and_move_on(view_.cursor(), static_cast<std::uint8_t>(ch.unicode()));
    }
    return true;
}

void TypingRun::end() {
    if (typing()) {
        const std::int32_t offset = cell_;
        const auto value = static_cast<std::uint8_t>(high_digit_);
        // The state is cleared before the store is called, so a callback that ends the run again
        // finds no digit to store twice.
        high_digit_ = -1;
        cell_ = -1;
        view_.set_typing(-1);
        if (view_.model().byte_at(offset) != value) {
            store_(offset, value);
        }
    }
    run_start_ = -1;
    past_end_ = false;
}

void TypingRun::abandon() {
    high_digit_ = -1;
    cell_ = -1;
    view_.set_typing(-1);
    run_start_ = -1;
    past_end_ = false;
}

} // namespace tarvello
