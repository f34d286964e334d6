#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"
#include "image/formats/data_file.h"
#include "operations/crash_reset.h"
#include "operations/stop_signals.h"

#include <QStringList>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    // Before anything touches the board: from here on SIGINT, SIGTERM and
    // SIGHUP stop the running loop between bytes instead of ending the
    // program wherever it is.
    std::string signal_error;
    if (!tarvello::install_stop_signals(signal_error)) {
        std::fprintf(stderr, "tarvello-cli: cannot handle signals: %s\n", signal_error.c_str());
        return 3;
    }
    // A fault in the program resets the board before it ends.
    if (!tarvello::install_crash_reset(signal_error)) {
        std::fprintf(stderr, "tarvello-cli: %s\n", signal_error.c_str());
        return 3;
    }
    // (SIGPIPE is ignored with the stop signals.) A file written past the file-size limit (ulimit
    // -f) must fail with "File too large" and leave no temporary file, not kill the program.
    tarvello::ignore_file_size_signal();

    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const tarvello::CliArguments parsed = tarvello::parse_cli_arguments(arguments);
    if (parsed.action == tarvello::CliArguments::Action::exit) {
        std::fputs(parsed.output.c_str(), stdout);
        std::fputs(parsed.error.c_str(), stderr);
        return parsed.exit_code;
    }
    return tarvello::run_cli_command(parsed, stdout, stderr, ::isatty(STDERR_FILENO) == 1);
}
