// The board probe at start-up: which status the hardware label shows, in
// which colour, with which reason, and which chip commands stay available.

#include "board/simulated_board.h"
#include "operations/read_dialog.h"
#include "operations/type_dialog.h"
#include "shell/message_dialog.h"
#include "shell/main_window.h"
#include "shell/tarvello_app.h"
#include "shell/ui_style.h"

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
    std::int32_t port_mode;
    const char* reason_part; // expected in the tooltip; empty for none
};

const ProbeCase probe_cases[] = {
    {"unidirectional board", Port::unidirectional, true, "Unidirectional mode", false, 1, ""},
    {"bidirectional board", Port::bidirectional, true, "Bidirectional mode", false, 2, ""},
    {"data lines unreadable", Port::data_unreadable, true, "WRONG HARDWARE!", true, 0,
     "cannot read its data lines"},
    {"no board", Port::no_board, true, "NO HARDWARE!", true, 0, "No board answers"},
    {"port cannot be opened", Port::cannot_open, true, "NO HARDWARE!", true, 0,
     "Permission denied"},
    // ppdev without /dev/port: a unidirectional board's nibbles would read wrong.
    {"unidirectional, control lines unreadable", Port::unidirectional, false, "Unidirectional mode",
     true, 0, "no /dev/port here"},
    // The bidirectional protocol never reads the control lines.
    {"bidirectional, control lines unreadable", Port::bidirectional, false, "Bidirectional mode",
     false, 2, ""},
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
    app->Form1->Timer1Timer();
    return app;
}

bool label_is_red(const QLabel* label) {
    return label->autoFillBackground() && label->palette().color(QPalette::Window) == colour_red;
}

TEST(HardwareStatus, ProbeOutcomeSetsLabelModeAndCommands) {
    for (const ProbeCase& c : probe_cases) {
        SCOPED_TRACE(c.name);
        auto app = start_with(c);
        TForm1& f = *app->Form1;
        EXPECT_EQ(f.Label8->text().toStdString(), c.status);
        EXPECT_EQ(label_is_red(f.Label8), c.red);
        EXPECT_EQ(app->programmer.port_mode, c.port_mode);
        const std::string tip = f.Label8->toolTip().toStdString();
        if (*c.reason_part != '\0') {
            EXPECT_NE(tip.find(c.reason_part), std::string::npos) << tip;
        }
        const bool chip_commands = c.port_mode != 0;
        for (QPushButton* b : {f.BitBtn3, f.BitBtn4, f.BitBtn7}) {
            EXPECT_EQ(b->isEnabled(), chip_commands) << b->toolTip().toStdString();
        }
        for (QAction* a : {f.EmptyTest1, f.LoadData1, f.Type1}) {
            EXPECT_EQ(a->isEnabled(), chip_commands) << a->text().toStdString();
        }
        // Write and Compare wait for an image in every case.
        EXPECT_FALSE(f.BitBtn5->isEnabled());
        EXPECT_FALSE(f.BitBtn6->isEnabled());
        // Load, Exit and Info never depend on the board.
        EXPECT_TRUE(f.BitBtn1->isEnabled());
        EXPECT_TRUE(f.bitbtn0->isEnabled());
        EXPECT_TRUE(f.N1->isEnabled());
    }
}

TEST(HardwareStatus, DisabledChipCommandsDoNothingFromCode) {
    // The menu and buttons are greyed, but a handler reached some other way
    // (a shortcut, a test) must not start a chip operation without a board.
    auto app = start_with(probe_cases[3]);
    app->Form1->BitBtn4Click();
    app->Form1->BitBtn7Click();
    app->Form1->BitBtn3Click();
    EXPECT_FALSE(app->Form3->isVisible());
    EXPECT_FALSE(app->Form2->isVisible());
    EXPECT_FALSE(app->BtnBottomDlg->isVisible());
}

TEST(HardwareStatus, SimulatedBoardIsNamedInTheTooltip) {
    TarvelloApp::Setup setup;
    setup.port.port = std::make_unique<SimulatedBoard>();
    setup.port.simulated = true;
    setup.port.description = "Simulated board (bidirectional), 27512 in the socket";
    auto app = std::make_unique<TarvelloApp>(std::move(setup));
    app->Form1->Timer1Timer();
    EXPECT_EQ(app->Form1->windowTitle(), QStringLiteral("Tarvello"));
    EXPECT_TRUE(app->Form1->Label8->toolTip().contains(QStringLiteral("Simulated board")));
}

} // namespace
} // namespace tarvello::testing
