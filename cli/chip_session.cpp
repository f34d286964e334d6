#include "cli/chip_session.h"

#include "cli/stop_request.h"
#include "operations/chip_operations.h"

#include <cstdio>

namespace tarvello {

namespace {

std::string hex_address(std::int32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(address));
    return text;
}

std::string hex_byte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}

StepResult negative(std::string message) {
    return {StepResult::Verdict::negative, std::move(message)};
}

StepResult stopped_at(std::int32_t address) {
    return {StepResult::Verdict::stopped, "stopped at " + hex_address(address)};
}

// The loops run one byte at a time so that a signal is seen between any two
// bytes; the port traffic is the same as for the whole range in one call.
template <typename ByteStep>
StepResult each_byte(std::int32_t start, std::int32_t count, ByteStep step) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (stop_requested()) {
            return stopped_at(start + i);
        }
        StepResult result = step(i);
        if (!result.ok()) {
            return result;
        }
    }
    return {};
}

} // namespace

ChipSession::ChipSession(const BackendOptions& options, ChipType chip)
    : opened_(open_backend(options)) {
    if (!opened_.port) {
        detection_.problem = opened_.error;
        return;
    }
    programmer_ = std::make_unique<Programmer>(*opened_.port);
    detection_ = detect_board(*programmer_, opened_);
    programmer_->chip_type = chip;
    programmer_->reset_programmer();
}

ChipSession::~ChipSession() {
    finish();
}

std::string ChipSession::description() const {
    std::string mode;
    switch (detection_.detected) {
    case BoardMode::unidirectional:
        mode = "Unidirectional mode";
        break;
    case BoardMode::bidirectional:
        mode = "Bidirectional mode";
        break;
    case BoardMode::wrong_hardware:
        mode = "WRONG HARDWARE!";
        break;
    case BoardMode::none:
        mode = "NO HARDWARE!";
        break;
    }
    return opened_.description.empty() ? mode : mode + ": " + opened_.description;
}

StepResult ChipSession::after_loop(StepResult result, const char* doing) {
    programmer_->reset_programmer();
    // A failed port call makes every byte after it meaningless, so it wins
    // over whatever the loop concluded.
    const std::string port_error = opened_.port->error();
    if (!port_error.empty()) {
        return {StepResult::Verdict::port_error,
                std::string("port error while ") + doing + ": " + port_error};
    }
    return result;
}

StepResult ChipSession::blank(TerminalProgress& progress) {
    const std::int32_t size = chip_size(programmer_->chip_type);
    progress.begin("blank", 0, size);
    StepResult result;
    if (stop_requested()) {
        result = stopped_at(0);
    } else {
        switch (empty_test(*programmer_, progress)) {
        case EmptyTestOutcome::empty:
            break;
        case EmptyTestOutcome::not_empty:
            result = negative("not empty");
            break;
        case EmptyTestOutcome::read_error:
            result = negative("read error: a cell reads differently each time");
            break;
        }
    }
    progress.end();
    return after_loop(result, "reading");
}

StepResult ChipSession::read(std::int32_t start, std::int32_t count, std::uint8_t* dest,
                             TerminalProgress& progress) {
    progress.begin("read", start, count);
    const StepResult result = each_byte(start, count, [&](std::int32_t i) {
        read_chip(*programmer_, start + i, 1, dest + i, progress);
        return StepResult{};
    });
    progress.end();
    return after_loop(result, "reading");
}

StepResult ChipSession::write(std::int32_t start, std::int32_t count, const std::uint8_t* source,
                              TerminalProgress& progress) {
    progress.begin("write", start, count);
    const StepResult result = each_byte(start, count, [&](std::int32_t i) {
        if (write_chip(*programmer_, start + i, 1, source + i, progress) ==
            WriteOutcome::write_error) {
            return negative("byte at " + hex_address(start + i) + " did not program (wanted " +
                            hex_byte(source[i]) + ")");
        }
        return StepResult{};
    });
    progress.end();
    return after_loop(result, "writing");
}

StepResult ChipSession::verify(std::int32_t start, std::int32_t count, const std::uint8_t* source,
                               TerminalProgress& progress) {
    progress.begin("verify", start, count);
    const StepResult result = each_byte(start, count, [&](std::int32_t i) {
        std::uint8_t chip = 0;
        // One read per address, as the compare makes.
        read_chip(*programmer_, start + i, 1, &chip, progress);
        if (chip != source[i]) {
            return negative("differs at " + hex_address(start + i) + ": chip " + hex_byte(chip) +
                            ", file " + hex_byte(source[i]));
        }
        return StepResult{};
    });
    progress.end();
    return after_loop(result, "comparing");
}

std::string ChipSession::finish() {
    if (finished_) {
        return {};
    }
    finished_ = true;
    if (programmer_) {
        programmer_->reset_programmer();
    }
    return opened_.finish ? opened_.finish() : std::string();
}

} // namespace tarvello
