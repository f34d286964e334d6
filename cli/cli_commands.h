#pragma once

#include "cli/cli_arguments.h"

#include <cstdio>

namespace tarvello {

// Runs the command the arguments name: the result line goes to `out`,
// failures (and --verbose notes) to `err`, the progress line to `err` when
// `progress_on_err` is set. A FILE of "-" is `in` for write, verify and
// checksum and `out` for read (whose result line then goes to `err`).
// Returns the exit status.
int run_cli_command(const CliArguments& arguments, std::FILE* out, std::FILE* err,
                    bool progress_on_err, std::FILE* in = stdin);

} // namespace tarvello
