#include "cli/cli_commands.h"

#include "cli/chip_types_text.h"
#include "cli/cli_files.h"
#include "cli/cli_range.h"
#include "cli/cli_text.h"
#include "cli/exit_status.h"
#include "cli/step_result.h"
#include "cli/terminal_progress.h"
#include "image/formats/data_file.h"
#include "operations/board_guard.h"
#include "operations/chip_messages.h"
#include "operations/chip_session.h"
#include "operations/interleave.h"
#include "operations/stop_signals.h"

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

namespace tarvello {

namespace {

// " from offset 0x2000" when write or verify starts inside the file.
std::string from_offset(const CliRange& range) {
    return range.data_start != 0 ? " from offset " + cli_hex_address(range.data_start) : "";
}

// " (byte 1 of every 2)" after the file's name when the chip holds one lane
// of the image.
std::string lane_words(Interleave interleave) {
    return interleave.every_byte() ? std::string()
                                   : " (byte " + std::to_string(interleave.lane) + " of every " +
                                         std::to_string(interleave.ways) + ")";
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
    void begin_pass(int pass, int passes) override { progress_.begin_pass(pass, passes); }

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
    CliRun(const CliArguments& arguments, std::FILE* in, std::FILE* out, std::FILE* err,
           bool progress_on_err)
        : args_(arguments), in_(in), out_(out), err_(err),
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
    int read_into(const CliRange& range);
    // Opens the board and reads the range into `bytes`; the run's exit
    // status when either failed (under `command`'s name), nothing when the
    // bytes are the chip's.
    // A read with unstable cells counts as read: its bytes are each the
    // value the cell read most often, and `outcome` holds the verdict.
    std::optional<int> read_chip_range(const char* command, const CliRange& range,
                                       std::vector<std::uint8_t>& bytes, ChipOutcome& outcome);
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
    // `label`; the backend's note is kept for the end of the run, the
    // outcome in `kept` when given.
    StepResult chip_command(const char* label,
                            const std::function<ChipOutcome(ChipSession&, LoopDisplay&)>& command,
                            ChipOutcome* kept = nullptr);
    // How many unstable cells and differences the messages list: all with
    // --verbose; with --list the differences are on standard output.
    std::size_t most_listed() const;
    // A read's result `line` with its verdict before it: on standard
    // output after a good read; on standard error, with status 1, after
    // one with unstable cells, whose bytes were still kept. `good_out`:
    // standard error instead when standard output carries the bytes.
    int read_result(const ChipOutcome& outcome, const std::string& line, std::FILE* good_out);
    // Ends a chip loop that did not succeed: the board goes idle and the
    // run ends with the loop's status.
    int step_failed(const char* command, const StepResult& result);
    // Releases the board and says so when that failed; `status` otherwise.
    int finish(int status);
    ChipType chip() const { return *args_.type; }
    // The bytes of the file for write and verify, or an exit status.
    int load_range_image(CliImage& image, CliRange& range);
    // What the session takes to the chip, and the bytes that are.
    ImageRequest image_request(const CliImage& image, const CliRange& range) const;
    std::vector<std::uint8_t> chip_bytes(const CliImage& image, const CliRange& range) const;

    const CliArguments& args_;
    std::FILE* in_;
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
                     const std::function<ChipOutcome(ChipSession&, LoopDisplay&)>& command,
                     ChipOutcome* kept) {
    TerminalDisplay display(progress_, label);
    const ChipOutcome outcome = command(*session_, display);
    if (!outcome.note.empty()) {
        notes_ += (notes_.empty() ? "" : "\n") + outcome.note;
    }
    if (kept != nullptr) {
        *kept = outcome;
    }
    return step_result(outcome, most_listed());
}

std::size_t CliRun::most_listed() const {
    if (args_.verbose) {
        return std::numeric_limits<std::size_t>::max();
    }
    return args_.list ? 1 : listed_at_most;
}

int CliRun::read_result(const ChipOutcome& outcome, const std::string& line, std::FILE* good_out) {
    const std::string verdict = read_verdict(outcome, most_listed());
    if (outcome.kind == ChipOutcomeKind::unstable_read) {
        say(verdict + "\n" + line);
        return exit_code(ExitStatus::negative);
    }
    std::fprintf(good_out, "%s%s\n", verdict.empty() ? "" : (verdict + "\n").c_str(), line.c_str());
    return exit_code(ExitStatus::success);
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

std::optional<int> CliRun::read_chip_range(const char* command, const CliRange& range,
                                           std::vector<std::uint8_t>& bytes, ChipOutcome& outcome) {
    if (!open_board()) {
        return finish(exit_code(ExitStatus::board));
    }
    note("reading " + std::to_string(range.count) + " bytes from " +
         cli_hex_address(range.chip_start));
    bytes.assign(static_cast<std::size_t>(range.count), 0);
    const StepResult result = chip_command(
        "read",
        [&](ChipSession& session, LoopDisplay& display) {
            return session.read(range.chip_start, range.count, bytes.data(), display, args_.reads);
        },
        &outcome);
    if (!result.ok() && outcome.kind != ChipOutcomeKind::unstable_read) {
        return step_failed(command, result);
    }
    return std::nullopt;
}

int CliRun::read() {
    const CliRange range = read_range(args_, chip());
    if (!range.ok()) {
        return fail(ExitStatus::usage, "tarvello-cli: " + range.error);
    }
    if (!args_.into.empty()) {
        return read_into(range);
    }
    const bool to_stream = names_standard_output(args_.file);
    // The bytes would be lost on the screen, and may hold the codes that
    // set a terminal's modes.
    if (to_stream && ::isatty(::fileno(out_)) == 1) {
        return fail(ExitStatus::usage, "standard output is a terminal: give a file");
    }
    const auto exists = [&] {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(args_.file, ec));
    };
    // Looked at before the board, so a wrong name costs no read; the save
    // itself refuses a file made in the meantime.
    if (!to_stream && !args_.force && exists()) {
        return fail(ExitStatus::file, "read: " + exists_words(args_.file));
    }
    std::vector<std::uint8_t> bytes;
    ChipOutcome outcome;
    if (const auto failed = read_chip_range("read", range, bytes, outcome)) {
        return *failed;
    }
    const std::string target = output_words(args_.file);
    if (stop_signals_flag().load()) {
        return step_failed("read",
                           {StepResult::Verdict::stopped, "stopped before writing " + target});
    }
    const std::string error =
        save_cli_image(args_.file, bytes.data(), range.count, args_.format, args_.force, out_);
    if (!error.empty()) {
        return finish(fail(ExitStatus::file, "read: " + error));
    }
    std::string where = range.chip_start != 0 ? " at " + cli_hex_address(range.chip_start) : "";
    // Standard output holds the bytes: the result goes with the messages.
    return finish(read_result(outcome,
                              "read " + std::to_string(range.count) + " bytes from " +
                                  std::string(chip_name(chip())) + where + " into " + target +
                                  "  " + checksum_words(bytes.data(), range.count),
                              to_stream ? err_ : out_));
}

int CliRun::load_range_image(CliImage& image, CliRange& range) {
    if (names_standard_input(args_.file) && ::isatty(::fileno(in_)) == 1) {
        return fail(ExitStatus::usage, "standard input is a terminal: give a file");
    }
    image = load_cli_image(args_.file, args_.format, in_);
    if (!image.error.empty()) {
        return fail(ExitStatus::file, image.error);
    }
    const std::string source = input_words(args_.file) + lane_words(args_.interleave);
    note(input_words(args_.file) + ": " + image.summary);
    // With --interleave the chip's bytes are the image's lane, and the
    // range and the checks of the data are the lane's.
    const auto size = static_cast<std::int32_t>(image.bytes.size());
    const DataExtent extent = lane_extent(image.extent, size, args_.interleave);
    range = write_range(args_, chip(), lane_size(size, args_.interleave), extent, source);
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
        say("data at " + cli_hex_address(extent.first()) + "-" + cli_hex_address(extent.last()) +
            ": " + (args_.command == CliCommand::write ? "writing " : "comparing ") + file_span +
            " of " + source + (args_.command == CliCommand::write ? " to " : " with ") + chip_span);
    }
    if (!range.left_out.empty()) {
        say("note: the data of " + source + " at " + range.left_out + " lies outside the range " +
            file_span + " and is left out");
    }
    return exit_code(ExitStatus::success);
}

int CliRun::read_into(const CliRange& range) {
    const Interleave lanes = args_.interleave;
    // The image the chip goes into must be there: its other bytes (the
    // other chip of the pair) are what --into keeps.
    std::error_code ec;
    if (!std::filesystem::exists(args_.into, ec)) {
        return fail(ExitStatus::file, "read: " + args_.into +
                                          " does not exist; --into puts the chip into an image "
                                          "file there is (an empty one to start: touch " +
                                          args_.into + ")");
    }
    CliImage image = load_cli_image(args_.into, args_.format, in_);
    if (!image.error.empty()) {
        return fail(ExitStatus::file, "read: " + image.error);
    }
    const std::int64_t end = std::int64_t{range.chip_start + range.count} * lanes.ways;
    if (end > data_file_max_size) {
        return fail(ExitStatus::usage,
                    "tarvello-cli: --into " + args_.into + ": " + std::to_string(range.count) +
                        " bytes from --start " + cli_hex_address(range.chip_start) + " at byte " +
                        std::to_string(lanes.lane) + " of every " + std::to_string(lanes.ways) +
                        " reach offset " + cli_hex_address(end - 1) +
                        ", past the 64K an image holds");
    }
    std::vector<std::uint8_t> bytes;
    ChipOutcome outcome;
    if (const auto failed = read_chip_range("read", range, bytes, outcome)) {
        return *failed;
    }
    if (stop_signals_flag().load()) {
        return step_failed("read",
                           {StepResult::Verdict::stopped, "stopped before writing " + args_.into});
    }
    const std::size_t before = image.bytes.size();
    put_lane(image.bytes, range.chip_start, bytes.data(), range.count, lanes);
    if (image.bytes.size() > before) {
        // Said even under --quiet: the file is not the size it was.
        say("note: " + args_.into + " grows from " + std::to_string(before) + " to " +
            std::to_string(image.bytes.size()) + " bytes; what no chip gave is 0xFF");
    }
    // Rewritten in the format it was read as, unless --format says another.
    const ImageFormat format = args_.format != ImageFormat::detect ? args_.format : image.format;
    const std::string error =
        save_cli_image(args_.into, image.bytes.data(),
                       static_cast<std::int32_t>(image.bytes.size()), format, true, out_);
    if (!error.empty()) {
        return finish(fail(ExitStatus::file, "read: " + error));
    }
    const std::string where =
        lanes.every_byte() ? " at " + cli_hex_address(range.chip_start) : lane_words(lanes);
    return finish(read_result(outcome,
                              "read " + std::to_string(range.count) + " bytes from " +
                                  std::string(chip_name(chip())) + " into " + args_.into + where +
                                  "  " + checksum_words(bytes.data(), range.count),
                              out_));
}

ImageRequest CliRun::image_request(const CliImage& image, const CliRange& range) const {
    return {image.bytes.data(), static_cast<std::int32_t>(image.bytes.size()),
            range.chip_start,   range.data_start,
            range.count,        args_.interleave};
}

std::vector<std::uint8_t> CliRun::chip_bytes(const CliImage& image, const CliRange& range) const {
    const std::vector<std::uint8_t> lane = lane_bytes(
        image.bytes.data(), static_cast<std::int32_t>(image.bytes.size()), args_.interleave);
    const auto from = lane.begin() + range.data_start;
    return {from, from + range.count};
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
    const ImageRequest request = image_request(image, range);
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
            return session.write(request, display);
        });
    if (!written.ok()) {
        return step_failed("write", written);
    }
    std::string checked = " (not verified)";
    if (args_.verify_after_write) {
        const StepResult verified =
            chip_command("verify", [&](ChipSession& session, LoopDisplay& display) {
                return session.compare(request, display);
            });
        if (!verified.ok()) {
            return step_failed("write: verify", verified);
        }
        checked = ", verified";
    }
    const std::vector<std::uint8_t> written_bytes = chip_bytes(image, range);
    std::fprintf(out_, "wrote %d bytes of %s%s%s into %s at %s%s  %s\n", range.count,
                 input_words(args_.file).c_str(), lane_words(args_.interleave).c_str(),
                 from_offset(range).c_str(), std::string(chip_name(chip())).c_str(),
                 cli_hex_address(range.chip_start).c_str(), checked.c_str(),
                 checksum_words(written_bytes.data(), range.count).c_str());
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
    const ImageRequest request = image_request(image, range);
    ChipOutcome outcome;
    const StepResult verified = chip_command(
        "verify",
        [&](ChipSession& session, LoopDisplay& display) {
            return session.compare(request, display);
        },
        &outcome);
    if (args_.list && outcome.kind == ChipOutcomeKind::differs) {
        // As cmp -l lists them, one a line, but in hex and by chip address.
        for (const ByteDifference& d : outcome.differences_listed) {
            std::fprintf(out_, "%s %s %s\n", cli_hex_address(d.address).c_str(),
                         cli_hex_byte(d.chip).c_str(), cli_hex_byte(d.image).c_str());
        }
        std::fflush(out_);
    }
    if (!verified.ok()) {
        return step_failed("verify", verified);
    }
    const std::vector<std::uint8_t> compared = chip_bytes(image, range);
    // With --list standard output holds the differences alone.
    std::fprintf(args_.list ? err_ : out_, "verify: %s at %s equals %s%s%s (%d bytes)  %s\n",
                 std::string(chip_name(chip())).c_str(), cli_hex_address(range.chip_start).c_str(),
                 input_words(args_.file).c_str(), lane_words(args_.interleave).c_str(),
                 from_offset(range).c_str(), range.count,
                 checksum_words(compared.data(), range.count).c_str());
    return finish(exit_code(ExitStatus::success));
}

int CliRun::checksum() {
    if (!args_.file.empty()) {
        if (names_standard_input(args_.file) && ::isatty(::fileno(in_)) == 1) {
            return fail(ExitStatus::usage, "standard input is a terminal: give a file");
        }
        const CliImage image = load_cli_image(args_.file, args_.format, in_);
        if (!image.error.empty()) {
            return fail(ExitStatus::file, image.error);
        }
        const std::string source = input_words(args_.file);
        note(source + ": " + image.summary);
        const auto size = static_cast<std::int32_t>(image.bytes.size());
        std::fprintf(out_, "%s: %d bytes  %s\n", source.c_str(), size,
                     checksum_words(image.bytes.data(), size).c_str());
        return exit_code(ExitStatus::success);
    }
    const CliRange range = read_range(args_, chip());
    if (!range.ok()) {
        return fail(ExitStatus::usage, "tarvello-cli: " + range.error);
    }
    std::vector<std::uint8_t> bytes;
    ChipOutcome outcome;
    if (const auto failed = read_chip_range("checksum", range, bytes, outcome)) {
        return *failed;
    }
    return finish(read_result(
        outcome,
        std::string(chip_name(chip())) + " " + cli_hex_address(range.chip_start) + "-" +
            cli_hex_address(range.chip_start + range.count - 1) + ": " +
            std::to_string(range.count) + " bytes  " + checksum_words(bytes.data(), range.count),
        out_));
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
    case CliCommand::types:
        std::fputs(chip_types_text().c_str(), out_);
        return exit_code(ExitStatus::success);
    }
    return exit_code(ExitStatus::usage);
}

} // namespace

int run_cli_command(const CliArguments& arguments, std::FILE* out, std::FILE* err,
                    bool progress_on_err, std::FILE* in) {
    CliRun run(arguments, in, out, err, progress_on_err);
    return run.run();
}

} // namespace tarvello
