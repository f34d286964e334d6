#include "cli/cli_commands.h"

#include "cli/cli_files.h"
#include "cli/cli_range.h"
#include "cli/cli_text.h"
#include "cli/exit_status.h"
#include "cli/step_result.h"
#include "cli/terminal_progress.h"
#include "operations/board_guard.h"
#include "operations/chip_session.h"
#include "operations/stop_signals.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tarvello {

namespace {

// " from offset 0x2000" when write or verify starts inside the file.
std::string from_offset(const CliRange& range) {
    return range.data_start != 0 ? " from offset " + cli_hex_address(range.data_start) : "";
}

// The terminal's progress line around one chip loop, under the command's
// name for it ("blank", "read", "write", "verify").
class TerminalDisplay final : public LoopDisplay {
public:
    TerminalDisplay(TerminalProgress& progress, const char* label)
        : progress_(progress), label_(label) {}
    void begin(std::int32_t first, std::int32_t count) override {
        progress_.begin(label_, first, count);
    }
    void end() override { progress_.end(); }
    void report(std::int32_t address) override { progress_.report(address); }
    bool cancelled() override { return progress_.cancelled(); }

private:
    TerminalProgress& progress_;
    const char* label_;
};

// "Bidirectional mode" and what the port is, for info and --verbose.
std::string board_description(const ChipSession& session) {
    const std::string mode = board_mode_text(session.detection().detected);
    const std::string& port = session.port().description;
    return port.empty() ? mode : mode + ": " + port;
}

// One run: where the words go, and the board once it is opened.
class CliRun {
public:
    CliRun(const CliArguments& arguments, std::FILE* out, std::FILE* err, bool progress_on_err)
        : args_(arguments), out_(out), err_(err),
          progress_(err, progress_on_err && !arguments.quiet) {}

    // A path that did not finish the run still leaves the board idle and
    // the simulated chip written back.
    ~CliRun() {
        if (session_) {
            session_->programmer().reset_programmer();
            session_->finish();
        }
    }
    CliRun(const CliRun&) = delete;
    CliRun& operator=(const CliRun&) = delete;

    int run();

private:
    int info();
    int blank();
    int read();
    int write();
    int verify();
    int checksum();

    // Prints `message` on standard error (and returns `status`).
    void say(const std::string& message);
    int fail(ExitStatus status, const std::string& message);
    void note(const std::string& message);
    // Opens the board; false (with the reason printed) when it is not there.
    bool open_board();
    // Runs one chip command of the session with the progress line under
    // `label`; the backend's note is kept for the end of the run.
    StepResult chip_command(const char* label,
                            const std::function<ChipOutcome(ChipSession&, LoopDisplay&)>& command);
    // Ends a chip loop that did not succeed: the board goes idle and the
    // run ends with the loop's status.
    int step_failed(const char* command, const StepResult& result);
    // Releases the board and says so when that failed; `status` otherwise.
    int finish(int status);
    ChipType chip() const { return *args_.type; }
    // The bytes of the file for write and verify, or an exit status.
    int load_range_image(CliImage& image, CliRange& range);

    const CliArguments& args_;
    std::FILE* out_;
    std::FILE* err_;
    TerminalProgress progress_;
    std::unique_ptr<ChipSession> session_;
    // What the backend had to say after the chip commands so far.
    std::string notes_;
};

void CliRun::say(const std::string& message) {
    progress_.end();
    std::fprintf(err_, "%s\n", message.c_str());
}

int CliRun::fail(ExitStatus status, const std::string& message) {
    say(message);
    return exit_code(status);
}

void CliRun::note(const std::string& message) {
    if (args_.verbose) {
        say(message);
    }
}

bool CliRun::open_board() {
    OpenedPort opened = open_backend(args_.backend);
    if (opened.port) {
        std::string no_guard;
        opened.guard = BoardGuard::start(opened, no_guard);
        if (!opened.guard) {
            say("no guard for the board (" + no_guard +
                "): if this program is killed, the board may stay powered");
        }
    }
    session_ = std::make_unique<ChipSession>(std::move(opened));
    Programmer& programmer = session_->programmer();
    if (session_->port().port) {
        // A signal ends a programming pulse under way at once (the program
        // is about to end); the loops then stop before the next byte.
        programmer.interrupt = &stop_signals_flag();
        session_->detect();
        programmer.chip_type = args_.type.value_or(ChipType::eprom_2764);
        programmer.reset_programmer();
    }
    note(board_description(*session_));
    const BoardDetection& found = session_->detection();
    if (!board_usable(found.usable)) {
        // A board that answers but cannot be used here is not "no board".
        fail(ExitStatus::board,
             (found.detected != BoardMode::none ? "board not usable: " : "no board: ") +
                 found.problem);
        return false;
    }
    return true;
}

StepResult
CliRun::chip_command(const char* label,
                     const std::function<ChipOutcome(ChipSession&, LoopDisplay&)>& command) {
    TerminalDisplay display(progress_, label);
    const ChipOutcome outcome = command(*session_, display);
    if (!outcome.note.empty()) {
        notes_ += (notes_.empty() ? "" : "\n") + outcome.note;
    }
    return step_result(outcome);
}

int CliRun::finish(int status) {
    if (!session_) {
        return status;
    }
    // The notes are files the run could not write after a chip command (a
    // trace that stopped, a chip image not written back); a trace says so
    // only once, so the end of the run may find nothing more to say.
    const std::string notes = std::exchange(notes_, {});
    if (!notes.empty()) {
        say(notes);
    }
    // Whatever ran last, the board ends idle before the port is released.
    session_->programmer().reset_programmer();
    const std::string error = session_->finish();
    session_.reset();
    // A trace that stopped was told with the command it stopped in.
    if (!error.empty() && notes.find(error) == std::string::npos) {
        say(error);
    }
    if ((!notes.empty() || !error.empty()) && status == exit_code(ExitStatus::success)) {
        return exit_code(ExitStatus::file);
    }
    return status;
}

int CliRun::step_failed(const char* command, const StepResult& result) {
    const std::string text = std::string(command) + ": " + result.message;
    switch (result.verdict) {
    case StepResult::Verdict::ok:
        break;
    case StepResult::Verdict::negative:
        return finish(fail(ExitStatus::negative, text));
    case StepResult::Verdict::port_error:
        return finish(fail(ExitStatus::board, text));
    case StepResult::Verdict::stopped: {
        say(text);
        finish(0);
        // 128 + the signal, as a shell reports a program that a signal ended.
        const int number = stop_signal_number();
        return number > 0 ? 128 + number : exit_code(ExitStatus::sigint);
    }
    }
    return finish(0);
}

int CliRun::info() {
    if (!open_board()) {
        return finish(exit_code(ExitStatus::board));
    }
    std::fprintf(out_, "%s\n", board_description(*session_).c_str());
    return finish(exit_code(ExitStatus::success));
}

int CliRun::blank() {
    if (!open_board()) {
        return finish(exit_code(ExitStatus::board));
    }
    const StepResult result = chip_command("blank", [](ChipSession& session, LoopDisplay& display) {
        return session.empty_test(display);
    });
    if (!result.ok()) {
        return step_failed("blank", result);
    }
    std::fprintf(out_, "blank: %s is empty (%d bytes of 0xFF)\n",
                 std::string(chip_name(chip())).c_str(), chip_size(chip()));
    return finish(exit_code(ExitStatus::success));
}

int CliRun::read() {
    const CliRange range = read_range(args_, chip());
    if (!range.ok()) {
        return fail(ExitStatus::usage, "tarvello-cli: " + range.error);
    }
    const auto exists = [&] {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(args_.file, ec));
    };
    // Looked at before the board, so a wrong name costs no read; the save
    // itself refuses a file made in the meantime.
    if (!args_.force && exists()) {
        return fail(ExitStatus::file, "read: " + exists_words(args_.file));
    }
    if (!open_board()) {
        return finish(exit_code(ExitStatus::board));
    }
    note("reading " + std::to_string(range.count) + " bytes from " +
         cli_hex_address(range.chip_start));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(range.count));
    const StepResult result = chip_command("read", [&](ChipSession& session, LoopDisplay& display) {
        return session.read(range.chip_start, range.count, bytes.data(), display);
    });
    if (!result.ok()) {
        return step_failed("read", result);
    }
    if (stop_signals_flag().load()) {
        return step_failed("read",
                           {StepResult::Verdict::stopped, "stopped before writing " + args_.file});
    }
    const std::string error =
        save_cli_image(args_.file, bytes.data(), range.count, args_.format, args_.force);
    if (!error.empty()) {
        return finish(fail(ExitStatus::file, "read: " + error));
    }
    std::string where = range.chip_start != 0 ? " at " + cli_hex_address(range.chip_start) : "";
    std::fprintf(out_, "read %d bytes from %s%s into %s  %s\n", range.count,
                 std::string(chip_name(chip())).c_str(), where.c_str(), args_.file.c_str(),
                 checksum_words(bytes.data(), range.count).c_str());
    return finish(exit_code(ExitStatus::success));
}

int CliRun::load_range_image(CliImage& image, CliRange& range) {
    image = load_cli_image(args_.file, args_.format);
    if (!image.error.empty()) {
        return fail(ExitStatus::file, image.error);
    }
    note(args_.file + ": " + image.summary);
    range = write_range(args_, chip(), static_cast<std::int32_t>(image.bytes.size()), image.extent,
                        args_.file);
    if (!range.ok()) {
        return fail(ExitStatus::usage, "tarvello-cli: " + range.error);
    }
    const std::string chip_span = cli_hex_address(range.chip_start) + "-" +
                                  cli_hex_address(range.chip_start + range.count - 1);
    const std::string file_span = cli_hex_address(range.data_start) + "-" +
                                  cli_hex_address(range.data_start + range.count - 1);
    if (range.data_start_proposed) {
        // Said even under --quiet: the bytes used are not the ones a
        // reader of the command line would guess.
        say("data at " + cli_hex_address(image.extent.first()) + "-" +
            cli_hex_address(image.extent.last()) + ": " +
            (args_.command == CliCommand::write ? "writing " : "comparing ") + file_span + " of " +
            args_.file + (args_.command == CliCommand::write ? " to " : " with ") + chip_span);
    }
    if (!range.left_out.empty()) {
        say("note: the data of " + args_.file + " at " + range.left_out +
            " lies outside the range " + file_span + " and is left out");
    }
    return exit_code(ExitStatus::success);
}

int CliRun::write() {
    CliImage image;
    CliRange range;
    if (const int status = load_range_image(image, range); status != 0) {
        return status;
    }
    if (!open_board()) {
        return finish(exit_code(ExitStatus::board));
    }
    const std::uint8_t* source = image.bytes.data() + range.data_start;
    if (args_.blank_check) {
        const StepResult blank =
            chip_command("blank", [](ChipSession& session, LoopDisplay& display) {
                return session.empty_test(display);
            });
        if (!blank.ok()) {
            return step_failed("write: blank check", blank);
        }
    }
    note("writing " + std::to_string(range.count) + " bytes to " +
         cli_hex_address(range.chip_start));
    const StepResult written =
        chip_command("write", [&](ChipSession& session, LoopDisplay& display) {
            return session.write(range.chip_start, range.count, source, display);
        });
    if (!written.ok()) {
        return step_failed("write", written);
    }
    std::string checked = " (not verified)";
    if (args_.verify_after_write) {
        const StepResult verified =
            chip_command("verify", [&](ChipSession& session, LoopDisplay& display) {
                return session.compare(range.chip_start, range.count, source, display);
            });
        if (!verified.ok()) {
            return step_failed("write: verify", verified);
        }
        checked = ", verified";
    }
    std::fprintf(out_, "wrote %d bytes of %s%s into %s at %s%s  %s\n", range.count,
                 args_.file.c_str(), from_offset(range).c_str(),
                 std::string(chip_name(chip())).c_str(), cli_hex_address(range.chip_start).c_str(),
                 checked.c_str(), checksum_words(source, range.count).c_str());
    return finish(exit_code(ExitStatus::success));
}

int CliRun::verify() {
    CliImage image;
    CliRange range;
    if (const int status = load_range_image(image, range); status != 0) {
        return status;
    }
    if (!open_board()) {
        return finish(exit_code(ExitStatus::board));
    }
    const std::uint8_t* source = image.bytes.data() + range.data_start;
    const StepResult verified =
        chip_command("verify", [&](ChipSession& session, LoopDisplay& display) {
            return session.compare(range.chip_start, range.count, source, display);
        });
    if (!verified.ok()) {
        return step_failed("verify", verified);
    }
    std::fprintf(out_, "verify: %s at %s equals %s%s (%d bytes)  %s\n",
                 std::string(chip_name(chip())).c_str(), cli_hex_address(range.chip_start).c_str(),
                 args_.file.c_str(), from_offset(range).c_str(), range.count,
                 checksum_words(source, range.count).c_str());
    return finish(exit_code(ExitStatus::success));
}

int CliRun::checksum() {
    if (!args_.file.empty()) {
        const CliImage image = load_cli_image(args_.file, args_.format);
        if (!image.error.empty()) {
            return fail(ExitStatus::file, image.error);
        }
        note(args_.file + ": " + image.summary);
        const auto size = static_cast<std::int32_t>(image.bytes.size());
        std::fprintf(out_, "%s: %d bytes  %s\n", args_.file.c_str(), size,
                     checksum_words(image.bytes.data(), size).c_str());
        return exit_code(ExitStatus::success);
    }
    const CliRange range = read_range(args_, chip());
    if (!range.ok()) {
        return fail(ExitStatus::usage, "tarvello-cli: " + range.error);
    }
    if (!open_board()) {
        return finish(exit_code(ExitStatus::board));
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(range.count));
    const StepResult result = chip_command("read", [&](ChipSession& session, LoopDisplay& display) {
        return session.read(range.chip_start, range.count, bytes.data(), display);
    });
    if (!result.ok()) {
        return step_failed("checksum", result);
    }
    std::fprintf(out_, "%s %s-%s: %d bytes  %s\n", std::string(chip_name(chip())).c_str(),
                 cli_hex_address(range.chip_start).c_str(),
                 cli_hex_address(range.chip_start + range.count - 1).c_str(), range.count,
                 checksum_words(bytes.data(), range.count).c_str());
    return finish(exit_code(ExitStatus::success));
}

int CliRun::run() {
    switch (args_.command) {
    case CliCommand::info:
        return info();
    case CliCommand::blank:
        return blank();
    case CliCommand::read:
        return read();
    case CliCommand::write:
        return write();
    case CliCommand::verify:
        return verify();
    case CliCommand::checksum:
        return checksum();
    }
    return exit_code(ExitStatus::usage);
}

} // namespace

int run_cli_command(const CliArguments& arguments, std::FILE* out, std::FILE* err,
                    bool progress_on_err) {
    CliRun run(arguments, out, err, progress_on_err);
    return run.run();
}

} // namespace tarvello
