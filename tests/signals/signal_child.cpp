// The program as main() runs it, on a simulated 2764 with its chip image and
// trace in the files given, that starts a write through the write dialog as
// soon as its event loop runs.
//
//   signal_child IMAGE TRACE COUNT PULSE_US
//
// COUNT image bytes are written from address 0; PULSE_US > 0 makes every
// programming pulse last that long, so the program spends its time waiting
// for the board's acknowledge; PULSE_US < 0 makes it last -PULSE_US status
// reads, so a write takes long enough to be caught anywhere in it. Prints "writing" before the
// write and "written" after it, each on a line of its own.
#include "operations/port_setup.h"
#include "operations/write_dialog.h"
#include "shell/main_window.h"
#include "shell/program_run.h"
#include "shell/tarvello_app.h"
#include "simulator/simulated_board.h"
#include "tests/temp_folder.h"
#include "tests/test_pattern.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: signal_child IMAGE TRACE COUNT PULSE_US\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The test kills this program, so nothing of its own would clean up:
    // its home is a folder beside the image, in the test's folder, removed
    // with it.
    const std::string home = std::filesystem::path(argv[1]).parent_path() / "home";
    ::mkdir(home.c_str(), 0700);
    tarvello::testing::point_home_at(home);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    tarvello::BackendOptions options;
    options.kind = tarvello::BackendOptions::Kind::simulated;
    options.sim_chip = tarvello::ChipType::eprom_2764;
    options.sim_image = argv[1];
    options.trace_file = argv[2];
    const int count = std::atoi(argv[3]);
    const long pulse_us = std::atol(argv[4]);

    tarvello::TarvelloApp::Setup setup;
    setup.port = tarvello::open_backend(options);
    if (!setup.port.port) {
        std::fprintf(stderr, "%s\n", setup.port.error.c_str());
        return 2;
    }
    if (pulse_us > 0) {
        setup.port.simulated_board->pulse_timing = {tarvello::PulseTiming::Unit::microseconds,
                                                    static_cast<std::uint32_t>(pulse_us)};
    } else if (pulse_us < 0) {
        setup.port.simulated_board->pulse_timing = {tarvello::PulseTiming::Unit::status_reads,
                                                    static_cast<std::uint32_t>(-pulse_us)};
    }
    setup.file_chooser = [](tarvello::FileDialog&) { return false; };
    tarvello::TarvelloApp app(std::move(setup));
    app.show();
    app.main_window->end_splash();

    QTimer::singleShot(0, [&app, count] {
        const auto image = tarvello::testing::pattern(static_cast<std::size_t>(count), 77);
        app.image.replace_image(image.data(), count);
        app.main_window->enable_after_image(true);
        app.main_window->write_command();
        tarvello::WriteDialog& dialog = *app.write_dialog;
        dialog.start_field->setText(QStringLiteral("0"));
        dialog.count_field->setText(QString::number(count));
        dialog.offset_field->setText(QStringLiteral("0"));
        std::fputs("writing\n", stdout);
        std::fflush(stdout);
        dialog.ok_button->click();
        std::fputs("written\n", stdout);
        std::fflush(stdout);
    });
    return tarvello::run_program(app);
}
