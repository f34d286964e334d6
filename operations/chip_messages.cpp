#include "operations/chip_messages.h"

#include <cstdio>

namespace tarvello {

namespace {

std::string cancelled_at(std::int32_t address) {
    return "Cancelled at " + hex_address(address);
}

std::string range(std::int32_t first, std::int32_t last) {
    return hex_address(first) + " to " + hex_address(last);
}

// What the chip holds after a write stopped early: the user must know where
// the programmed part ends before deciding to go on from there.
std::string programmed_part(const WriteResult& result) {
    if (result.last_programmed < 0) {
        return "Nothing was programmed.";
    }
    return "Programmed: " + range(result.start, result.last_programmed) + ".";
}

std::string first_difference(const CompareResult& result) {
    std::string text = "First difference at " + hex_address(result.first_difference) + ": chip " +
                       hex_byte(result.chip_byte) + ", image " + hex_byte(result.image_byte);
    if (result.differences == 1) {
        text += " (the only one";
    } else {
        text += " (" + std::to_string(result.differences) + " bytes differ";
    }
    text += result.outcome == CompareOutcome::cancelled ? " so far)" : ")";
    return text;
}

} // namespace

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

std::string acknowledge_stuck_high_reason() {
    return "the board's pulse acknowledge never went low, so no pulse was given: check the "
           "board and its power";
}

std::string board_lost_after_message() {
    return board_check_message(BoardCheck::no_answer) +
           "\nIt stopped answering during the operation: its result does not count.";
}

std::string empty_test_message(const EmptyTestResult& result) {
    switch (result.outcome) {
    case EmptyTestOutcome::empty:
        return "Eprom is empty!";
    case EmptyTestOutcome::not_empty:
        return "Eprom is not empty!\nFirst programmed byte at " + hex_address(result.address) +
               ": " + hex_byte(result.value);
    case EmptyTestOutcome::read_error:
        return "Read error!\nThe byte at " + hex_address(result.address) +
               " does not read the same twice.";
    case EmptyTestOutcome::cancelled:
        if (result.address == 0) {
            return cancelled_at(0);
        }
        return cancelled_at(result.address) + "\n" + range(0, result.address - 1) + " are blank.";
    case EmptyTestOutcome::port_error:
        return port_error_message("reading", result.address, result.port_error);
    }
    return {};
}

std::string read_message(const ReadResult& result) {
    switch (result.outcome) {
    case ReadOutcome::complete:
        return {};
    case ReadOutcome::cancelled:
        return cancelled_at(result.address) + "\nThe image is unchanged.";
    case ReadOutcome::port_error:
        return port_error_message("reading", result.address, result.port_error) +
               "\nThe image is unchanged.";
    }
    return {};
}

std::string write_message(const WriteResult& result) {
    const std::string at = hex_address(result.address);
    switch (result.outcome) {
    case WriteOutcome::success:
        return "Writing successful!";
    case WriteOutcome::write_error:
        if (result.acknowledge_stuck_high) {
            return "Write error at " + at + ": " + acknowledge_stuck_high_reason() + ".";
        }
        if (result.pulses == 0) {
            // A byte meant to stay erased is read, not pulsed: a pulse can
            // only clear bits, so nothing the board does would help.
            return "Write error at " + at + ": wanted " + hex_byte(result.wanted) + ", reads " +
                   hex_byte(result.read) + "; no pulse can set a bit, the chip needs erasing";
        }
        return "Write error at " + at + ": wanted " + hex_byte(result.wanted) + ", reads " +
               hex_byte(result.read) + " after " + std::to_string(result.pulses) +
               (result.pulses == 1 ? " pulse" : " pulses");
    case WriteOutcome::pulse_timeout:
        return "Write error at " + at + ": the board did not end the programming pulse";
    case WriteOutcome::cancelled:
        if (result.interrupted) {
            return "Stopped at " + at + ": its programming was cut short\n" +
                   programmed_part(result);
        }
        return cancelled_at(result.address) + "\n" + programmed_part(result);
    case WriteOutcome::port_error: {
        // The port may have failed after the byte's pulses, in its
        // read-back: the chip may already hold some or all of its zero bits.
        const std::string partly = "; " + at + " may be partly programmed.";
        return port_error_message("writing", result.address, result.port_error) + "\n" +
               (result.last_programmed < 0
                    ? "No byte before it was programmed" + partly
                    : "Programmed: " + range(result.start, result.last_programmed) + partly);
    }
    }
    return {};
}

std::string compare_message(const CompareResult& result) {
    switch (result.outcome) {
    case CompareOutcome::equal:
        return "DATA is equal!";
    case CompareOutcome::not_equal:
        return "DATA is not equal!\n" + first_difference(result);
    case CompareOutcome::cancelled:
        return result.differences == 0
                   ? cancelled_at(result.address)
                   : cancelled_at(result.address) + "\n" + first_difference(result);
    case CompareOutcome::port_error:
        return port_error_message("comparing", result.address, result.port_error);
    }
    return {};
}

} // namespace tarvello
