// The board around every chip command: a board unplugged after start-up, a
// port that cannot read its data lines, a port that fails once, a trace that
// cannot be written. None of them may end in a success message.
#include "operations/progress_window.h"

#include "operations/write_dialog.h"
#include "shell/main_window.h"
#include "tests/operations_ui/ui_rig.h"
#include "tests/temp_folder.h"
#include "tests/test_pattern.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarvello::testing {
namespace {

const QString no_answer =
    QStringLiteral("The board does not answer: check the cable and its power.");

struct Command {
    const char* name;
    std::function<void(UiRig&)> run;
};

// Each chip command on a 0xFF image: with floating lines every one of them
// would look like a success.
const Command commands[] = {
    {"empty test", [](UiRig& rig) { rig.app->main_window->empty_test_command(); }},
    {"read", [](UiRig& rig) { rig.read(QStringLiteral("0"), QStringLiteral("1000")); }},
    {"write",
     [](UiRig& rig) {
         rig.write_or_compare(false, QStringLiteral("0"), QStringLiteral("1000"),
                              QStringLiteral("0"));
     }},
    {"compare",
     [](UiRig& rig) {
         rig.write_or_compare(true, QStringLiteral("0"), QStringLiteral("1000"),
                              QStringLiteral("0"));
     }},
};

const std::vector<std::uint8_t> erased(1000, 0xFF);

TEST(BoardCheck, AnUnpluggedBoardIsReportedAndNothingSucceeds) {
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        UiRig rig;
        const auto image = pattern(1000, 11);
        rig.load_image(image);
        rig.board->faults.no_board = true;
        c.run(rig);
        EXPECT_EQ(rig.message_text(), no_answer);
        EXPECT_EQ(rig.app->main_window->hardware_status_label->text(),
                  QStringLiteral("NO HARDWARE!"));
        EXPECT_EQ(rig.board->pulse_requests(), 0u);
        // The loop never ran: no progress window, the image as it was.
        EXPECT_TRUE(rig.watch->address_paints.isEmpty());
        EXPECT_TRUE(std::equal(image.begin(), image.end(), rig.app->image.data_buffer));
        EXPECT_EQ(rig.app->image.data_size, 1000);

        // Plugged in again: the next command runs and the status comes back.
        rig.press_message_ok();
        rig.watch->clear();
        rig.board->faults.no_board = false;
        rig.app->main_window->empty_test_command();
        EXPECT_EQ(rig.message_text(), QStringLiteral("Eprom is empty!"));
        EXPECT_EQ(rig.app->main_window->hardware_status_label->text(),
                  QStringLiteral("Bidirectional mode"));
    }
}

// The cable comes off in the middle: the loop meets floating lines, the
// check after it finds no board, and the result does not count.
TEST(BoardCheck, ABoardLostDuringTheLoopSpoilsItsResult) {
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        UiRig rig;
        rig.load_image(erased);
        const auto before = std::vector<std::uint8_t>(rig.app->image.data_buffer,
                                                      rig.app->image.data_buffer + 1000);
        rig.board->faults.unplug_after = rig.board->port_accesses() + 3000;
        c.run(rig);
        EXPECT_TRUE(rig.message_text().startsWith(no_answer)) << rig.message_text().toStdString();
        EXPECT_TRUE(rig.message_text().contains(QStringLiteral("does not count")));
        EXPECT_EQ(rig.app->main_window->hardware_status_label->text(),
                  QStringLiteral("NO HARDWARE!"));
        EXPECT_TRUE(std::equal(before.begin(), before.end(), rig.app->image.data_buffer));
        expect_clean_ending(rig);
    }
}

// A port stuck in output mode reads back whatever it drives: a write would
// verify every byte against itself. It is refused before any pulse.
TEST(BoardCheck, APortThatCannotReadItsDataLinesRefusesTheWrite) {
    UiRig rig;
    rig.load_image(pattern(100, 4));
    rig.board->faults.data_lines_unreadable = true;
    rig.write_or_compare(false, QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("0"));
    EXPECT_TRUE(rig.message_text().startsWith(
        QStringLiteral("The port cannot read the board's data lines")))
        << rig.message_text().toStdString();
    EXPECT_TRUE(rig.message_text().contains(QStringLiteral("Nothing was written.")));
    EXPECT_EQ(rig.board->pulse_requests(), 0u);
    EXPECT_TRUE(rig.board->is_blank());
    // The board itself answers: the status stays as detected.
    EXPECT_EQ(rig.app->main_window->hardware_status_label->text(),
              QStringLiteral("Bidirectional mode"));
}

// One failed port access spoils the command that met it, not the next one.
TEST(BoardCheck, APortErrorIsClearedForTheNextCommand) {
    UiRig rig;
    const auto image = pattern(200, 8);
    rig.load_image(image);
    rig.port->fail_after(30000);
    rig.write_or_compare(false, QStringLiteral("0"), QStringLiteral("200"), QStringLiteral("0"));
    EXPECT_TRUE(rig.message_text().startsWith(QStringLiteral("Port error while writing at $")))
        << rig.message_text().toStdString();
    EXPECT_TRUE(rig.message_text().contains(QStringLiteral("Programmed: $0000 to $")));
    rig.press_message_ok();
    rig.watch->clear();
    rig.write_or_compare(false, QStringLiteral("0"), QStringLiteral("200"), QStringLiteral("0"));
    EXPECT_EQ(rig.message_text(), QStringLiteral("Writing successful!"));
    rig.press_message_ok();
    rig.watch->clear();
    rig.write_or_compare(true, QStringLiteral("0"), QStringLiteral("200"), QStringLiteral("0"));
    EXPECT_EQ(rig.message_text(), QStringLiteral("DATA is equal!"));
}

// A trace on a full disk: the operations go on and say so once.
TEST(BoardCheck, ATraceThatCannotBeWrittenIsReportedOnce) {
    // A full device of the test's own, in place of the system's /dev/full.
    TempFolder folder{"tarvello-trace"};
    const std::string full = folder.file("full");
    if (const std::string why = make_full_device(full); !why.empty()) {
        GTEST_SKIP() << "no full device: " << why;
    }
    if (const int fd = ::open(full.c_str(), O_WRONLY | O_CLOEXEC); fd >= 0) {
        ::close(fd);
    } else {
        GTEST_SKIP() << "device nodes cannot be opened here (nodev): " << std::strerror(errno);
    }
    UiRig rig(ChipType::eprom_27512, false, full);
    rig.app->main_window->empty_test_command();
    EXPECT_EQ(rig.message_text(),
              QStringLiteral("Eprom is empty!\nTrace stopped: No space left on device (%1); 0 "
                             "bytes of it are on disk, the accesses after them are missing")
                  .arg(QString::fromStdString(full)));
    rig.press_message_ok();
    rig.watch->clear();
    rig.app->main_window->empty_test_command();
    EXPECT_EQ(rig.message_text(), QStringLiteral("Eprom is empty!"));
}

} // namespace
} // namespace tarvello::testing
