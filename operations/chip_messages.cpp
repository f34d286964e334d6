/*
 * Puts the outcome of a chip command into the words the user reads. chip_message() picks the text
 * by the kind of outcome and, where the wording depends on it, by the loop that ran; the smaller
 * functions supply the parts, such as addresses, ranges and lists of cells. Nothing here touches
 * the board or keeps state, so the same outcome gives the same text. The functions for single
 * results at the end go through judge() and then chip_message(), which keeps their wording the
 * same as that of a full command.
 */
#include "operations/chip_messages.h"

#include <algorithm>
#include <cstdio>

namespace tarvello {

namespace {

std::string cancelled_at(std::int32_t address) {
    return "Cancelled at " + hex_address(address);
}

// Both ends are included.
std::string range(std::int32_t first, std::int32_t last) {
    return hex_address(first) + " to " + hex_address(last);
}

// What the chip holds after a write stopped early: the user must know where
// the programmed part ends before deciding to go on from there.
std::string programmed_part(const ChipOutcome& result) {
    // Address 0 is a real programmed byte, so it takes a negative value to say that there is none.
    // With start 0 and last_programmed 0x1FF the text is "Programmed: $0000 to $01FF."
    if (result.last_programmed < 0) {
        return "Nothing was programmed.";
    }
    return "Programmed: " + range(result.start, result.last_programmed) + ".";
}

constexpr const char* checking_words = "(checking the chip before the first pulse)";

// Needs at least one difference in the result: the address and both bytes are printed without a
// check, and a count of 0 would read "0 bytes differ".
std::string first_difference(const ChipOutcome& result) {
    std::string text = "First difference at " + hex_address(result.first_difference) + ": chip " +
                       hex_byte(result.chip_byte) + ", image " + hex_byte(result.image_byte);
    if (result.differences == 1) {
        text += " (the only one";
    } else {
        text += " (" + std::to_string(result.differences) + " bytes differ";
    }
    // A stopped compare has not seen the rest of the chip, so its count is marked as provisional:
    // "(the only one so far)" or "(5 bytes differ so far)".
    text += result.kind == ChipOutcomeKind::stopped ? " so far)" : ")";
    // The ones after the first, up to listed_at_most in all, once the
    // compare went through (a cancelled one says only what it saw first).
    const auto& listed = result.differences_listed;
    // Entry 0 of the list is the difference already described above. The lines therefore start at
    // entry 1, and both the total and the limit are one lower.
    if (result.kind == ChipOutcomeKind::differs && listed.size() > 1) {
        text += "\n" + listed_lines(listed.size() - 1, listed_at_most - 1, [&](std::size_t i) {
                    const ByteDifference& d = listed[i + 1];
                    return hex_address(d.address) + ": chip " + hex_byte(d.chip) + ", image " +
                           hex_byte(d.image);
                });
    }
    return text;
}

std::string reads_text(const std::vector<std::uint8_t>& reads) {
    std::string text;
    for (const std::uint8_t value : reads) {
        text += (text.empty() ? "" : ", ") + hex_byte(value);
    }
    return text;
}

} // namespace

// Joins lines without a trailing newline and calls `line` just for the indexes it shows. With
// total 5 and most 3 it gives three lines and then "and 2 more"; with most 0 it gives "and 5 more"
// alone, and with total 0 an empty text.
std::string listed_lines(std::size_t total, std::size_t most,
                         const std::function<std::string(std::size_t)>& line) {
    std::string text;
    const std::size_t shown = std::min(total, most);
    for (std::size_t i = 0; i < shown; ++i) {
        text += (i == 0 ? "" : "\n") + line(i);
    }
    if (total > shown) {
        text += (text.empty() ? "" : "\n") + ("and " + std::to_string(total - shown) + " more");
    }
    return text;
}

// Returns an empty text when there is nothing to say about agreement: another loop, a read that
// did not go through, or one with no more passes than single_read. Callers use that to stay
// silent.
std::string read_verdict(const ChipOutcome& outcome, std::size_t most) {
    const std::string read =
        "Read " + std::to_string(outcome.count) + (outcome.count == 1 ? " byte" : " bytes");
    const bool went_through =
        outcome.kind == ChipOutcomeKind::done || outcome.kind == ChipOutcomeKind::unstable_read;
    if (outcome.loop != ChipLoop::read || !went_through || outcome.passes <= single_read) {
        return {};
    }
    constexpr const char* advice = "check the chip's seating and the board's power";
    const auto& cells = outcome.unstable;
    const auto cell_line = [&](std::size_t i) {
        return hex_address(cells[i].address) + " read " + reads_text(cells[i].reads);
    };
    if (cells.empty()) {
        // Example: 2048 bytes, 3 passes and 2 cells read again give "Read 2048 bytes: verified (3
        // reads agree; 2 cells agreed when read again)".
        std::string text = read + ": verified (" + std::to_string(outcome.passes) + " reads agree";
        if (outcome.read_again > 0) {
            text += "; " + std::to_string(outcome.read_again) +
                    (outcome.read_again == 1 ? " cell" : " cells") + " agreed when read again";
        }
        return text + ")";
    }
    // A single cell fits into the sentence; several go on lines of their own below it, `most` of
    // them at the most. The dash is not ASCII, and outcome_text() converts the string as UTF-8, so
    // the program's narrow strings must be UTF-8.
    if (cells.size() == 1) {
        return read + ", 1 cell unstable: " + cell_line(0) + " \u2014 " + advice;
    }
    return read + ", " + std::to_string(cells.size()) + " cells unstable \u2014 " + advice + ":\n" +
           listed_lines(cells.size(), most, cell_line);
}

// Both answers must begin with "the ": chip_message() cuts off these four characters to start a
// sentence with its own "The ". The address is formatted by the caller's function.
std::string where_board_stopped(const ChipOutcome& outcome,
                                const std::function<std::string(std::int32_t)>& address) {
    if (outcome.loop_completed) {
        return "the board stopped answering after the last byte";
    }
    return "the board stopped answering at " + address(outcome.address);
}

std::string bytes_in_the_way(std::int32_t count) {
    return count == 1 ? "1 byte is in the way" : std::to_string(count) + " bytes are in the way";
}

// Pads to four digits but lets a fifth through: 0x1FF becomes "$01FF" and 0x12345 becomes
// "$12345". The mask keeps 20 bits, so a negative address prints as a high one (-1 as "$FFFFF");
// callers test for negative values first where these have a meaning.
std::string hex_address(std::int32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "$%04X", static_cast<unsigned>(address) & 0xFFFFFu);
    return text;
}

std::string hex_byte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "$%02X", static_cast<unsigned>(value));
    return text;
}

std::string port_error_message(const std::string& operation_word, std::int32_t address,
                               const std::string& reason) {
    return "Port error while " + operation_word + " at " + hex_address(address) + ": " + reason;
}

// An empty text means that the board may be used. The switch has no default, so a compiler that
// checks enum switches can point out a new value that has no text yet.
std::string board_check_message(BoardCheck check) {
    switch (check) {
    case BoardCheck::answers:
        return {};
    case BoardCheck::no_answer:
        return "The board does not answer: check the cable and its power.";
    case BoardCheck::read_back_broken:
        return "The port cannot read the board's data lines: they read back what the port "
               "drives,\nso no written byte could be verified. Nothing was written. Set the port "
               "to\nbidirectional (PS/2, EPP or ECP) mode in the BIOS setup.";
    }
    return {};
}

// Has no capital and no full stop, because it is placed after a colon inside a longer sentence.
std::string acknowledge_stuck_high_reason() {
    return "the board's pulse acknowledge never went low, so no pulse was given: check the "
           "board and its power";
}

namespace {

// The board answered before the loop but not after it.
std::string board_lost_after_message() {
    return board_check_message(BoardCheck::no_answer) +
           "\nIt stopped answering during the operation: its result does not count.";
}

} // namespace

// The result can be empty: a read that went well with a single pass and no note has nothing to
// report. The address is formatted up front for all kinds, but goes into the text just where the
// kind has one to name.
std::string chip_message(const ChipOutcome& outcome) {
    using Kind = ChipOutcomeKind;
    const std::string at = hex_address(outcome.address);
    std::string text;
    switch (outcome.kind) {
    case Kind::done:
        switch (outcome.loop) {
        case ChipLoop::empty_test:
            text = "Eprom is empty!";
            break;
        case ChipLoop::read:
            text = read_verdict(outcome);
            break;
        case ChipLoop::write:
            text = "Writing successful!";
            break;
        case ChipLoop::compare:
            text = "DATA is equal!";
            break;
        }
        break;
    case Kind::not_empty:
        text =
            "Eprom is not empty!\nFirst programmed byte at " + at + ": " + hex_byte(outcome.value);
        break;
    case Kind::unstable_cell:
        text = "Read error!\nThe byte at " + at + " does not read the same twice.";
        break;
    case Kind::did_not_program:
        // The order goes from the most specific cause to the general one. With the acknowledge
        // stuck high no pulse was given, so a pulse count would mislead, and that case comes
        // first.
        if (outcome.acknowledge_stuck_high) {
            text = "Write error at " + at + ": " + acknowledge_stuck_high_reason() + ".";
        } else if (outcome.no_pulse_can_help()) {
            // Programming turns ones into zeros and not back. If $F0 is wanted and the chip reads
            // $70, bit 7 is already 0, and just erasing can make it 1 again.
            text = "Write error at " + at + ": wanted " + hex_byte(outcome.wanted) + ", reads " +
                   hex_byte(outcome.read) + "; no pulse can set a bit, the chip needs erasing";
        } else {
            text = "Write error at " + at + ": wanted " + hex_byte(outcome.wanted) + ", reads " +
                   hex_byte(outcome.read) + " after " + std::to_string(outcome.pulses) +
                   (outcome.pulses == 1 ? " pulse" : " pulses");
            // Added to the plain failure alone, since the two causes above already explain
            // themselves without a wrong chip type.
            if (outcome.maybe_wrong_type()) {
                text +=
                    "; is the chip a " + std::string(chip_name(outcome.chip)) + "? (Current Type)";
            }
        }
        break;
    case Kind::pulse_timeout:
        // The programming voltage was on for the whole time-out.
        text = "Write error at " + at +
               ": the board did not end the programming pulse; the byte at " + at +
               " may be partly programmed.\n" + programmed_part(outcome);
        break;
    case Kind::not_blank:
        text = "The chip is not blank where the image goes: " + at + " holds " +
               hex_byte(outcome.read) + ", " + hex_byte(outcome.wanted) +
               " is wanted; erase it first (" + bytes_in_the_way(outcome.in_the_way) +
               ", the first at " + at + ").\nNothing was programmed.";
        break;
    // The read went through and has data, so the unstable cells are listed by read_verdict(). The
    // unstable_cell kind above names one address and no list.
    case Kind::unstable_read:
        text = read_verdict(outcome);
        break;
    case Kind::differs:
        text = "DATA is not equal!\n" + first_difference(outcome);
        break;
    case Kind::stopped:
        // An interrupted outcome says that the programming at this address was cut short; an
        // ordinary cancel just names where the loop was.
        text = outcome.interrupted ? "Stopped at " + at + ": its programming was cut short"
                                   : cancelled_at(outcome.address);
        if (outcome.before_first_pulse) {
            text += " " + std::string(checking_words);
        }
        switch (outcome.loop) {
        case ChipLoop::empty_test:
            // At address 0 nothing has been tested yet, and address - 1 would print as "$FFFFF".
            // Stopped at $0100, the text says "$0000 to $00FF are blank."
            if (outcome.address > 0) {
                text += "\n" + range(0, outcome.address - 1) + " are blank.";
            }
            break;
        case ChipLoop::read:
            text += "\nThe image is unchanged.";
            break;
        case ChipLoop::write:
            text += "\n" + programmed_part(outcome);
            break;
        case ChipLoop::compare:
            // Without a difference so far there is no address or byte to show, so the cancel line
            // stands alone.
            if (outcome.differences > 0) {
                text += "\n" + first_difference(outcome);
            }
            break;
        }
        break;
    case Kind::port_error:
        // The first wording says "writing" outright, as the check before the first pulse belongs
        // to a write. Other failures take their word from the loop.
        text = outcome.before_first_pulse
                   ? "Port error while writing at " + at + " " + checking_words + ": " +
                         outcome.port_failure
                   : port_error_message(chip_loop_word(outcome.loop), outcome.address,
                                        outcome.port_failure);
        if (outcome.loop == ChipLoop::read) {
            text += "\nThe image is unchanged.";
        } else if (outcome.loop == ChipLoop::write) {
            // The port may have failed after the byte's pulses, in its
            // read-back: the chip may already hold some or all of its zero bits.
            const std::string partly = "; " + at + " may be partly programmed.";
            // Three cases: before the first pulse the chip is untouched; with last_programmed
            // negative the failing byte is the first one and may be partly done; otherwise the
            // finished range is named as well, as in "Programmed: $0000 to $00FF; $0100 may be
            // partly programmed."
            text += "\n" +
                    (outcome.before_first_pulse ? std::string("Nothing was programmed.")
                     : outcome.last_programmed < 0
                         ? "No byte before it was programmed" + partly
                         : "Programmed: " + range(outcome.start, outcome.last_programmed) + partly);
        }
        break;
    // This kind prints no address, as the failure did not happen at a byte of the loop.
    case Kind::port_error_outside:
        text = "Port error: " + outcome.port_failure;
        break;
    case Kind::no_board:
        text = board_check_message(BoardCheck::no_answer);
        break;
    case Kind::read_back_broken:
        text = board_check_message(BoardCheck::read_back_broken);
        break;
    case Kind::board_lost:
        text = board_lost_after_message();
        // A write leaves its mark on the chip even when its result does not count, so the user is
        // told how far it got. For example: "Programmed: $0000 to $00FF. The board stopped
        // answering at $0100."
        if (outcome.loop == ChipLoop::write) {
            // The bytes before the one the loop stopped at were programmed
            // and verified while the board still answered its reads.
            text += "\n" + programmed_part(outcome) + " The " +
                    where_board_stopped(outcome, hex_address).substr(4) + ".";
        }
        break;
    }
    // The note comes last for every kind. If the text is empty the note becomes the whole message,
    // so a quiet read with a note still reports something.
    if (!outcome.note.empty()) {
        text += (text.empty() ? "" : "\n") + outcome.note;
    }
    return text;
}

// With a default BoardRun nothing about the board is passed in, so the wording follows from the
// loop's own result. The three functions below work the same way.
std::string empty_test_message(const EmptyTestResult& result) {
    return chip_message(judge(BoardRun{}, result));
}

std::string read_message(const ReadResult& result) {
    return chip_message(judge(BoardRun{}, result));
}

std::string write_message(const WriteResult& result) {
    return chip_message(judge(BoardRun{}, result));
}

std::string compare_message(const CompareResult& result) {
    return chip_message(judge(BoardRun{}, result));
}

} // namespace tarvello
