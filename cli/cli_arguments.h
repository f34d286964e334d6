#pragma once

#include "image/formats/data_file.h"
#include "operations/chip_operations.h"
#include "operations/interleave.h"
#include "operations/port_setup.h"
#include "protocol/chip_table.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

namespace tarvello {

enum class CliCommand { info, blank, read, write, verify, checksum, types };

// A number option as given: its value and the text the user typed, which the
// messages quote back.
struct CliNumber {
    std::int32_t value = 0;
    std::string text;
};

// What the command line of tarvello-cli asks for.
struct CliArguments {
    enum class Action { run, exit };
    Action action = Action::run;
    // When action is exit: 0 after --help/--version, 2 on a usage error,
    // with the text for standard output or standard error.
    int exit_code = 0;
    std::string output;
    std::string error;

    CliCommand command = CliCommand::info;
    std::string file; // empty for info, blank, a checksum of the chip and read --into
    // read --into: the image file the chip's bytes go into, its other bytes kept.
    std::string into;
    // write, verify: the image bytes the chip holds; read --into: where its
    // bytes go in the image.
    Interleave interleave;
    BackendOptions backend;
    std::optional<ChipType> type;
    // The name -t gave, as the chip table writes it ("27C256").
    const ChipName* type_name = nullptr;
    std::optional<CliNumber> start;  // chip start address
    std::optional<CliNumber> count;  // bytes
    std::optional<CliNumber> offset; // image offset (write, verify)
    // detect: from the content of a file read, from the extension of a
    // file written.
    ImageFormat format = ImageFormat::detect;
    // read and the checksum of the chip: passes over the range (1 reads
    // once; from 2 on the passes are compared, cell by cell).
    int reads = verified_read;
    // verify: the differences one a line on standard output, for scripts.
    bool list = false;
    bool verify_after_write = true;
    bool blank_check = false;
    bool force = false;
    bool quiet = false;
    bool verbose = false;
};

// Parses the program's arguments (the first is the program name). Board
// options, the command and its options may come in any order.
CliArguments parse_cli_arguments(const QStringList& arguments);

} // namespace tarvello
