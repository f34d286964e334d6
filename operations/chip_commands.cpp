/*
 * Runs a chip command with its user interface: progress window, hourglass, hardware status and,
 * for the empty test, the closing message. run_chip_command() holds an OperationScope on the host,
 * gives the session a LoopDisplay that forwards to the progress window, and returns the outcome.
 * The caller then turns that outcome into words with outcome_text().
 */
#include "operations/chip_commands.h"

#include "operations/chip_messages.h"
#include "operations/chip_session.h"
#include "operations/operation_host.h"
#include "operations/progress_window.h"
#include "widgets/ui_style.h"

namespace tarvello {

namespace {

// The progress window and the hourglass around one chip loop.
class ProgressWindowDisplay final : public LoopDisplay {
public:
    // The window and the command are kept by reference, so both must outlive the loop. The
    // temporary command in run_empty_test() lives until run_chip_command() has returned.
    ProgressWindowDisplay(ProgressWindow& window, const ChipCommand& command)
        : window_(window), command_(command), sink_(window) {}

    void begin(std::int32_t first, std::int32_t count) override {
        const bool hourglass_first = command_.hourglass == Hourglass::before_window;
        if (hourglass_first) {
            set_screen_cursor(true);
        }
        window_.begin_operation(command_.caption, command_.word, first, count);
        if (!hourglass_first) {
            set_screen_cursor(true);
        }
    }
    void end() override {
        window_.end_operation();
        set_screen_cursor(false);
    }
    void report(std::int32_t address) override { sink_.report(address); }
    bool cancelled() override { return sink_.cancelled(); }
    void begin_pass(int pass, int passes) override { window_.begin_pass(pass, passes); }

private:
    ProgressWindow& window_;
    const ChipCommand& command_;
    ProgressWindowSink sink_;
};

} // namespace

ChipOutcome run_chip_command(OperationHost& host, const ChipCommand& command,
                             const std::function<ChipOutcome(ChipSession&, LoopDisplay&)>& run) {
    // Declared first so that it is destroyed last, after the board's answer has reached the host.
    OperationScope running(host);
    ProgressWindowDisplay display(host.progress_window(), command);
    const ChipOutcome outcome = run(host.chip_session(), display);
    host.show_board_answer(outcome.board_answered);
    return outcome;
}

QString outcome_text(const ChipOutcome& outcome) {
    return QString::fromStdString(chip_message(outcome));
}

void run_empty_test(OperationHost& host) {
    // A request made while a command runs is dropped without a message.
    if (host.busy()) {
        return;
    }
    host.set_focus_return(FocusField::none);
    const ChipOutcome outcome = run_chip_command(
        host, {QStringLiteral("READ EPROM"), QStringLiteral("reading"), Hourglass::after_window},
        [](ChipSession& session, LoopDisplay& display) { return session.empty_test(display); });
    host.show_message(QStringLiteral("EMPTY TEST"), outcome_text(outcome));
}

} // namespace tarvello
