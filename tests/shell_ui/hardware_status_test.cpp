// The board probe at start-up: which status the hardware label shows, in
// which colour, with which reason, and which chip commands stay available.

#include "operations/read_dialog.h"
#include "operations/type_dialog.h"
#include "shell/main_window.h"
#include "shell/message_dialog.h"
#include "shell/tarvello_app.h"
#include "simulator/simulated_board.h"
#include "widgets/ui_style.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarvello::testing {
namespace {

enum class Port { unidirectional, bidirectional, data_unreadable, no_board, cannot_open };

struct ProbeCase {
    const char* name;
    Port port;
    bool control_readable;
    const char* status;
    bool red;
    BoardMode board_mode;
    const char* reason_part; // expected in the tooltip; empty for none
};

const ProbeCase probe_cases[] = {
    {"unidirectional board", Port::unidirectional, true, "Unidirectional mode", false,
     BoardMode::unidirectional, ""},
    {"bidirectional board", Port::bidirectional, true, "Bidirectional mode", false,
     BoardMode::bidirectional, ""},
    {"data lines unreadable", Port::data_unreadable, true, "WRONG HARDWARE!", true, BoardMode::none,
     "cannot read its data lines"},
    {"no board", Port::no_board, true, "NO HARDWARE!", true, BoardMode::none, "No board answers"},
    {"port cannot be opened", Port::cannot_open, true, "NO HARDWARE!", true, BoardMode::none,
     "Permission denied"},
    // ppdev without /dev/port: a unidirectional board's nibbles would read wrong.
    {"unidirectional, control lines unreadable", Port::unidirectional, false, "Unidirectional mode",
     true, BoardMode::none, "no /dev/port here"},
    // The bidirectional protocol never reads the control lines.
    {"bidirectional, control lines unreadable", Port::bidirectional, false, "Bidirectional mode",
     false, BoardMode::bidirectional, ""},
};

std::unique_ptr<TarvelloApp> start_with(const ProbeCase& c) {
    TarvelloApp::Setup setup;
    if (c.port == Port::cannot_open) {
        setup.port.error = "/dev/parport0: Permission denied - add your user to the lp group";
    } else {
        auto board = std::make_unique<SimulatedBoard>(
            c.port == Port::unidirectional ? BoardMode::unidirectional : BoardMode::bidirectional,
            ChipType::eprom_27512);
        board->faults.data_lines_unreadable = c.port == Port::data_unreadable;
        board->faults.no_board = c.port == Port::no_board;
        setup.port.port = std::move(board);
        setup.port.control_readable = c.control_readable;
        if (!c.control_readable) {
            setup.port.control_unreadable_reason = "no /dev/port here";
        }
    }
    setup.file_chooser = [](FileDialog&) { return false; };
    auto app = std::make_unique<TarvelloApp>(std::move(setup));
    app->main_window->end_splash();
    return app;
}

bool label_is_red(const QLabel* label) {
    return label->autoFillBackground() && label->palette().color(QPalette::Window) == colour_red;
}

TEST(HardwareStatus, ProbeOutcomeSetsLabelModeAndCommands) {
    for (const ProbeCase& c : probe_cases) {
        SCOPED_TRACE(c.name);
        auto app = start_with(c);
        MainWindow& f = *app->main_window;
        EXPECT_EQ(f.hardware_status_label->text().toStdString(), c.status);
        EXPECT_EQ(label_is_red(f.hardware_status_label), c.red);
        EXPECT_EQ(app->programmer.board_mode, c.board_mode);
        const std::string tip = f.hardware_status_label->toolTip().toStdString();
        if (*c.reason_part != '\0') {
            EXPECT_NE(tip.find(c.reason_part), std::string::npos) << tip;
        }
        const bool chip_commands = c.board_mode != BoardMode::none;
        for (QPushButton* b : {f.empty_test_button, f.read_button, f.type_button}) {
            EXPECT_EQ(b->isEnabled(), chip_commands) << b->toolTip().toStdString();
        }
        for (QAction* a : {f.empty_test_action, f.read_action, f.type_action}) {
            EXPECT_EQ(a->isEnabled(), chip_commands) << a->text().toStdString();
        }
        // Write and Compare wait for an image in every case.
        EXPECT_FALSE(f.write_button->isEnabled());
        EXPECT_FALSE(f.compare_button->isEnabled());
        // Load, Exit and Info never depend on the board.
        EXPECT_TRUE(f.load_button->isEnabled());
        EXPECT_TRUE(f.exit_button->isEnabled());
        EXPECT_TRUE(f.about_action->isEnabled());
    }
}

// The probe only touches register 3; whatever the board powered up with in
// the others must not stay on the chip because the board cannot be used.
TEST(HardwareStatus, UnidirectionalBoardWithUnreadableControlLinesIsStillReset) {
    TarvelloApp::Setup setup;
    auto board = std::make_unique<SimulatedBoard>(BoardMode::unidirectional);
    board->faults.control_reads_latch = true;
    SimulatedBoard* sim = board.get();
    setup.port.port = std::move(board);
    setup.port.control_readable = false;
    setup.port.control_unreadable_reason = "no /dev/port here";
    setup.file_chooser = [](FileDialog&) { return false; };
    auto app = std::make_unique<TarvelloApp>(std::move(setup));
    app->main_window->end_splash();
    EXPECT_EQ(app->programmer.board_mode, BoardMode::none);
    for (const auto& [reg, idle] : {std::pair{0, 15}, {1, 15}, {2, 15}, {3, 8}}) {
        EXPECT_EQ(sim->register_value(reg), idle) << "register " << reg;
    }
}

TEST(HardwareStatus, DisabledChipCommandsDoNothingFromCode) {
    // The menu and buttons are greyed, but a handler reached some other way
    // (a shortcut, a test) must not start a chip operation without a board.
    auto app = start_with(probe_cases[3]);
    app->main_window->read_command();
    app->main_window->type_command();
    app->main_window->empty_test_command();
    EXPECT_FALSE(app->read_dialog->isVisible());
    EXPECT_FALSE(app->type_dialog->isVisible());
    EXPECT_FALSE(app->message_dialog->isVisible());
}

TEST(HardwareStatus, SimulatedBoardIsNamedInTheTitleAndTheTooltip) {
    for (const ChipType chip : {ChipType::eprom_27512, ChipType::eprom_2764}) {
        const QString name = QString::fromLatin1(chip_name(chip));
        SCOPED_TRACE(name.toStdString());
        BackendOptions options;
        options.kind = BackendOptions::Kind::simulated;
        options.sim_chip = chip;
        TarvelloApp::Setup setup;
        setup.port = open_backend(options);
        auto app = std::make_unique<TarvelloApp>(std::move(setup));
        app->main_window->end_splash();
        EXPECT_EQ(app->main_window->windowTitle(),
                  QStringLiteral("Tarvello \u2014 simulated %1 board").arg(name));
        EXPECT_TRUE(app->main_window->hardware_status_label->toolTip().contains(
            QStringLiteral("Simulated board")));
    }
    // A real port leaves the title plain.
    auto app = start_with(probe_cases[3]);
    EXPECT_EQ(app->main_window->windowTitle(), QStringLiteral("Tarvello"));
}

// The window's programmer gives the traffic the command line chose.
TEST(HardwareStatus, ProgrammerTakesTheProtocolOfTheOpenedPort) {
    for (const Protocol protocol : {Protocol::fast, Protocol::exact}) {
        TarvelloApp::Setup setup;
        setup.port.port = std::make_unique<SimulatedBoard>();
        setup.port.protocol = protocol;
        auto app = std::make_unique<TarvelloApp>(std::move(setup));
        app->main_window->end_splash();
        EXPECT_EQ(app->programmer.protocol(), protocol);
    }
}

} // namespace
} // namespace tarvello::testing
