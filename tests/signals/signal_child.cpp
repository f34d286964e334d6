// The program as main() runs it, on a simulated 2764 with its chip image and
// trace in the files given, that starts a chip command as soon as its event
// loop runs.
//
//   signal_child IMAGE TRACE COMMAND MODE COUNT PULSE_US [CRASH_AFTER]
//
// COMMAND is write (COUNT image bytes from address 0, through the write
// dialog), read (COUNT bytes from 0, through the read dialog), empty (the
// empty test), dialog (the write dialog opened and left open) or exit-no (a
// write, then Exit answered "No" to the question about the unsaved image). MODE is
// bi or uni, the simulated board's mode. PULSE_US > 0 makes every
// programming pulse last that long, so the program spends its time waiting
// for the board's acknowledge; PULSE_US < 0 makes it last -PULSE_US status
// reads, so a write takes long enough to be caught anywhere in it. A read
// and the empty test wait PULSE_US microseconds (if > 0) at every read of
// the port, for the same reason. With CRASH_AFTER the program faults
// (SIGSEGV) at that many port writes after the command started (a write:
// after the chip holds its first byte, since the write first reads its
// range to see that the chip can take the image), as a bug in it would. Prints "running" before the
// command, "programmed" (during a write) once the chip holds the write's first byte, and "done"
// after the command, each on a line of its own.
#include "operations/board_guard.h"
#include "operations/crash_reset.h"
#include "operations/port_setup.h"
#include "operations/read_dialog.h"
#include "operations/stop_signals.h"
#include "operations/write_dialog.h"
#include "shell/main_window.h"
#include "shell/program_run.h"
#include "shell/quit_dialog.h"
#include "shell/tarvello_app.h"
#include "simulator/simulated_board.h"
#include "tests/temp_folder.h"
#include "tests/test_pattern.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Around the opened port: slows the reads down, and faults on purpose.
class TestPort final : public tarvello::Port {
public:
    explicit TestPort(std::unique_ptr<tarvello::Port> inner) : inner_(std::move(inner)) {}
    long read_delay_us = 0;
    long crash_after = -1; // writes from arm() on; -1: never
    void arm() { armed_ = crash_after >= 0; }

    void write_data(std::uint8_t v) override {
        inner_->write_data(v);
        count_write();
    }
    void write_control(std::uint8_t v) override {
        inner_->write_control(v);
        count_write();
    }
    std::uint8_t read_data() override { return slow(inner_->read_data()); }
    std::uint8_t read_status() override { return slow(inner_->read_status()); }
    std::uint8_t read_control() override { return slow(inner_->read_control()); }
    std::string error() const override { return inner_->error(); }
    bool failed() const override { return inner_->failed(); }
    void clear_error() override { inner_->clear_error(); }

private:
    std::uint8_t slow(std::uint8_t v) const {
        if (read_delay_us > 0) {
            ::usleep(static_cast<useconds_t>(read_delay_us));
        }
        return v;
    }
    void count_write() {
        if (armed_ && writes_++ == crash_after) {
            // A wild pointer, as a bug would have it.
            std::raise(SIGSEGV);
        }
    }
    std::unique_ptr<tarvello::Port> inner_;
    bool armed_ = false;
    long writes_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::fputs("usage: signal_child IMAGE TRACE COMMAND MODE COUNT PULSE_US [CRASH_AFTER]\n",
                   stderr);
        return 2;
    }
    const std::string command = argv[3];
    const int count = std::atoi(argv[5]);
    const long pulse_us = std::atol(argv[6]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The test kills this program, so nothing of its own would clean up:
    // its home is a folder beside the image, in the test's folder, removed
    // with it.
    const std::string home = std::filesystem::path(argv[1]).parent_path() / "home";
    ::mkdir(home.c_str(), 0700);
    tarvello::testing::point_home_at(home);
    // A fault asked for must leave no core file in the test's folder.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);

    // As main() does: the handlers, the port and its guard before the
    // application object.
    std::string error;
    if (!tarvello::install_stop_signals(error) || !tarvello::install_crash_reset(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    tarvello::BackendOptions options;
    options.kind = tarvello::BackendOptions::Kind::simulated;
    options.sim_chip = tarvello::ChipType::eprom_2764;
    options.sim_unidirectional = std::strcmp(argv[4], "uni") == 0;
    options.sim_image = argv[1];
    options.trace_file = argv[2];

    tarvello::TarvelloApp::Setup setup;
    setup.port = tarvello::open_backend(options);
    if (!setup.port.port) {
        std::fprintf(stderr, "%s\n", setup.port.error.c_str());
        return 2;
    }
    setup.port.guard = tarvello::BoardGuard::start(setup.port, error);
    if (!setup.port.guard) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (command == "write" && pulse_us > 0) {
        setup.port.simulated_board->pulse_timing = {tarvello::PulseTiming::Unit::microseconds,
                                                    static_cast<std::uint32_t>(pulse_us)};
    } else if (command == "write" && pulse_us < 0) {
        setup.port.simulated_board->pulse_timing = {tarvello::PulseTiming::Unit::status_reads,
                                                    static_cast<std::uint32_t>(-pulse_us)};
    }
    auto test_port = std::make_unique<TestPort>(std::move(setup.port.port));
    TestPort& faults = *test_port;
    setup.port.port = std::move(test_port);
    if (command != "write") {
        faults.read_delay_us = pulse_us;
    }
    // A test that ends the program mid-write needs a byte on the chip by
    // then, however slow the pulses: the board tells when the first one is.
    const auto image = tarvello::testing::pattern(static_cast<std::size_t>(count), 77);
    if (command == "write" && count > 0) {
        tarvello::SimulatedBoard& board = *setup.port.simulated_board;
        board.on_chip_event = [&board, &faults, first = image[0],
                               told = false](const tarvello::PinSnapshot& pins) mutable {
            if (!told && pins.event == tarvello::ChipEvent::pulse_end &&
                board.chip_byte(0) == first) {
                told = true;
                std::fputs("programmed\n", stdout);
                std::fflush(stdout);
                faults.arm();
            }
        };
    }
    if (argc == 8) {
        faults.crash_after = std::atol(argv[7]);
    }
    setup.file_chooser = [](tarvello::FileDialog&) { return false; };

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    tarvello::TarvelloApp app(std::move(setup));
    app.show();
    app.main_window->end_splash();

    QTimer::singleShot(0, [&app, &faults, &image, command, count] {
        auto say = [](const char* word) {
            std::fputs(word, stdout);
            std::fflush(stdout);
        };
        if (command == "write" || command == "exit-no") {
            app.image.replace_image(image.data(), count);
            app.main_window->enable_after_image(true);
            app.main_window->write_command();
            tarvello::WriteDialog& dialog = *app.write_dialog;
            dialog.start_field->setText(QStringLiteral("0"));
            dialog.count_field->setText(QString::number(count));
            dialog.offset_field->setText(QStringLiteral("0"));
            say("running\n");
            dialog.ok_button->click();
            if (command == "exit-no") {
                // Exit with the image unsaved: the quit dialog asks, and
                // the user answers No with the keyboard.
                app.main_window->exit_command();
                QTimer::singleShot(0, [&app] {
                    tarvello::QuitDialog& quit = *app.quit_dialog;
                    quit.activateWindow();
                    quit.no_button->setFocus();
                    QWidget* focused = QApplication::focusWidget();
                    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                        QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                        QApplication::sendEvent(focused, &key);
                    }
                });
            }
        } else if (command == "read") {
            app.main_window->read_command();
            tarvello::ReadDialog& dialog = *app.read_dialog;
            dialog.start_field->setText(QStringLiteral("0"));
            dialog.count_field->setText(QString::number(count));
            say("running\n");
            faults.arm();
            dialog.ok_button->click();
        } else if (command == "empty") {
            say("running\n");
            faults.arm();
            app.main_window->empty_test_command();
        } else {
            app.main_window->write_command();
            say("running\n");
        }
        say("done\n");
    });
    return tarvello::run_program(app);
}
