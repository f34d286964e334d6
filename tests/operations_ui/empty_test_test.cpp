#include "operations/chip_commands.h"
#include "operations/progress_window.h"

#include "operations/read_dialog.h"
#include "shell/main_window.h"
#include "tests/operations/recording_progress.h"
#include "tests/operations_ui/ui_rig.h"
#include "widgets/ui_style.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tarvello::testing {
namespace {

TEST(EmptyTest, Blank27512PassesAndReportsEveryHundredthAddress) {
    UiRig rig;
    rig.app->main_window->empty_test_command();

    EXPECT_EQ(rig.message_caption(), QStringLiteral("EMPTY TEST"));
    EXPECT_EQ(rig.message_text(), QStringLiteral("Eprom is empty!"));
    // The first paint shows what was left from before.
    ASSERT_FALSE(rig.watch->address_paints.isEmpty());
    EXPECT_EQ(rig.watch->address_paints.front(), QStringLiteral("65536"));
    EXPECT_EQ(rig.watch->reported(), every(100, 0, 65500));
    EXPECT_EQ(rig.app->progress_window->address_label->text(), QStringLiteral("65500"));
    EXPECT_EQ(rig.app->progress_window->windowTitle(), QStringLiteral("READ EPROM"));
    EXPECT_EQ(rig.app->progress_window->operation_label->text(), QStringLiteral("reading"));
    // Each report repaints only the address label, not the fixed texts.
    EXPECT_LE(rig.watch->caption_paints, 3);
    expect_clean_ending(rig);
    // The empty test has no dialog: the main window stays usable.
    EXPECT_TRUE(rig.app->main_window->isEnabled());
    EXPECT_FALSE(rig.app->image.data_loaded);
}

TEST(EmptyTest, OutcomeFollowsTheChosenTypeAndTheChip) {
    struct Case {
        const char* name;
        ChipType chip;
        ChipType chip_type;      // chosen in the type dialog
        std::int32_t programmed; // -1: none
        std::int32_t unstable;   // -1: none
        const char* message;
        std::int32_t last_report;
    };
    // 8191 is the last address of a 2764; 8192 lies beyond what a 2764 test
    // reads, even with a larger chip in the socket.
    const Case cases[] = {
        {"byte at 8191, 2764", ChipType::eprom_2764, ChipType::eprom_2764, 8191, -1,
         "Eprom is not empty!", 8100},
        {"byte at 8191, 27512", ChipType::eprom_27512, ChipType::eprom_27512, 8191, -1,
         "Eprom is not empty!", 8100},
        {"byte at 8192, 2764 test", ChipType::eprom_27128, ChipType::eprom_2764, 8192, -1,
         "Eprom is empty!", 8100},
        {"byte at 8192, 27128", ChipType::eprom_27128, ChipType::eprom_27128, 8192, -1,
         "Eprom is not empty!", 8100},
        {"byte at 65535, 27512", ChipType::eprom_27512, ChipType::eprom_27512, 65535, -1,
         "Eprom is not empty!", 65500},
        {"unstable cell", ChipType::eprom_27256, ChipType::eprom_27256, -1, 12345, "Read error!",
         12300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiRig rig(c.chip);
        rig.choose_type(c.chip_type);
        if (c.programmed >= 0) {
            rig.board->set_chip_byte(c.programmed, 0x7F);
        }
        if (c.unstable >= 0) {
            rig.board->set_unstable_cell(c.unstable);
        }
        rig.app->main_window->empty_test_command();
        EXPECT_EQ(rig.message_caption(), QStringLiteral("EMPTY TEST"));
        EXPECT_EQ(rig.message_text().section(QLatin1Char('\n'), 0, 0),
                  QString::fromLatin1(c.message));
        // The second line names the address at fault, as the grid shows it.
        const std::int32_t at_fault = c.programmed >= 0 ? c.programmed : c.unstable;
        if (at_fault >= 0 && std::string(c.message) != "Eprom is empty!") {
            EXPECT_TRUE(rig.message_text().contains(QString::asprintf("$%04X", at_fault)))
                << rig.message_text().toStdString();
        }
        ASSERT_FALSE(rig.watch->reported().empty());
        EXPECT_EQ(rig.watch->reported().back(), c.last_report);
        expect_clean_ending(rig);
        // The message names no field; OK only closes it.
        rig.press_message_ok();
        EXPECT_FALSE(rig.message_up());
    }
}

TEST(EmptyTest, NoCommandRunsWhileTheLoopLetsTheWindowsRepaint) {
    UiRig rig(ChipType::eprom_27128);
    int nested_tests = 0;
    rig.watch->at_report = [&] {
        // What a queued click would reach if it were delivered mid-loop.
        rig.app->main_window->read_command();
        rig.app->main_window->empty_test_command();
        ++nested_tests;
        if (nested_tests == 1) {
            run_empty_test(rig.app->operation_host());
        }
    };
    rig.app->main_window->empty_test_command();
    EXPECT_FALSE(rig.app->read_dialog->isVisible());
    EXPECT_EQ(rig.watch->reported(), every(100, 0, 16300));
    EXPECT_EQ(rig.message_text(), QStringLiteral("Eprom is empty!"));
    EXPECT_EQ(rig.watch->messages, 1);
}

TEST(EmptyTest, PortFailureIsReportedInsteadOfAVerdict) {
    UiRig rig;
    rig.port->fail_after(5000);
    rig.app->main_window->empty_test_command();
    EXPECT_EQ(rig.message_caption(), QStringLiteral("EMPTY TEST"));
    EXPECT_TRUE(rig.message_text().startsWith(QStringLiteral("Port error while reading at $")))
        << rig.message_text().toStdString();
    EXPECT_TRUE(rig.message_text().contains(QStringLiteral("Input/output error")));
    expect_clean_ending(rig);
}

// The empty test and the read put the hourglass up once their window is on
// the screen; the write and the compare put it up before they fill it in.
TEST(ProgressWindow, HourglassBeforeTheWindowOnlyForWriteAndCompare) {
    struct Case {
        const char* name;
        std::function<void(UiRig&)> run;
        bool hourglass_first;
    };
    const Case cases[] = {
        {"empty test", [](UiRig& rig) { rig.app->main_window->empty_test_command(); }, false},
        {"read", [](UiRig& rig) { rig.read(QStringLiteral("0"), QStringLiteral("300")); }, false},
        {"write",
         [](UiRig& rig) {
             rig.write_or_compare(false, QStringLiteral("0"), QStringLiteral("30"),
                                  QStringLiteral("0"));
         },
         true},
        {"compare",
         [](UiRig& rig) {
             rig.write_or_compare(true, QStringLiteral("0"), QStringLiteral("300"),
                                  QStringLiteral("0"));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiRig rig(ChipType::eprom_2764);
        rig.load_image(std::vector<std::uint8_t>(300, 0xFF));
        c.run(rig);
        ASSERT_FALSE(rig.watch->address_paints.isEmpty());
        EXPECT_EQ(rig.watch->hourglass_at_first_paint, c.hourglass_first);
        EXPECT_FALSE(rig.watch->cursor_idle_at_paint);
        EXPECT_FALSE(screen_cursor_busy());
    }
}

} // namespace
} // namespace tarvello::testing
