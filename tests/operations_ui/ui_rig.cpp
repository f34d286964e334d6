/*
 * Runs the whole program on a simulated board and plays the user for the tests. A constructor
 * builds the port, begin() starts the program, hooks the watch into its windows and picks the chip
 * type, and the helpers then go through the same dialogs a user would. An operation runs inside
 * the click on OK, so its result stands when the helper returns. Meanwhile the watch's event
 * filter notes paints and messages, which expect_clean_ending() judges afterwards; clear() has to
 * come between two operations judged on one rig.
 */
#include "tests/operations_ui/ui_rig.h"

#include "operations/port_setup.h"
#include "operations/progress_window.h"
#include "operations/read_dialog.h"
#include "operations/type_dialog.h"
#include "operations/write_dialog.h"
#include "shell/command_line.h"
#include "shell/main_window.h"
#include "shell/message_dialog.h"
#include "tests/protocol_check.h"
#include "widgets/ui_style.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvello::testing {

OperationWatch::OperationWatch(TarvelloApp& app) : app_(app) {
    app.progress_window->address_label->installEventFilter(this);
    app.progress_window->address_caption->installEventFilter(this);
    app.message_dialog->installEventFilter(this);
}

// Sees events before the watched widget handles them, and returns false so that they still get
// there. The text is read at the paint, so an address that is set and replaced without reaching
// the screen leaves no entry, and repaints of one text count once. The flags for bad moments stay
// set until clear().
bool OperationWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched == app_.progress_window->address_label) {
        const QString text = app_.progress_window->address_label->text();
        if (address_paints.isEmpty()) {
            hourglass_at_first_paint = screen_cursor_busy();
        }
        if (address_paints.isEmpty() || address_paints.back() != text) {
            address_paints << text;
        }
        if (!app_.operation_running) {
            painted_outside_operation = true;
        }
        // The first paint of an operation comes with the window's own, which
        // the empty test and the read make before they set the hourglass.
        if (address_paints.size() > 1 && !screen_cursor_busy()) {
            cursor_idle_at_paint = true;
        }
        // Comes last, so a callback finds this paint already in the records. It also runs for a
        // repaint of the same text.
        if (at_report) {
            at_report();
        }
    } else if (event->type() == QEvent::Paint && watched == app_.progress_window->address_caption) {
        ++caption_paints;
    } else if (event->type() == QEvent::Show && watched == app_.message_dialog.get()) {
        ++messages;
        progress_visible_at_message =
            progress_visible_at_message || app_.progress_window->isVisible();
        cursor_busy_at_message = cursor_busy_at_message || screen_cursor_busy();
        running_at_message = running_at_message || app_.operation_running;
    }
    return false;
}

std::vector<std::int32_t> OperationWatch::reported() const {
    std::vector<std::int32_t> v;
    // Starts at 1 to skip the left-over text: paints of "2020", "1000", "1100" give 1000 and 1100.
    // With fewer than two entries the result is empty, so a caller of front() or back() needs at
    // least one report.
    for (qsizetype i = 1; i < address_paints.size(); ++i) {
        v.push_back(address_paints[i].toInt());
    }
    return v;
}

void OperationWatch::clear() {
    address_paints.clear();
    caption_paints = 0;
    painted_outside_operation = false;
    cursor_idle_at_paint = false;
    hourglass_at_first_paint = false;
    messages = 0;
    progress_visible_at_message = false;
    cursor_busy_at_message = false;
    running_at_message = false;
}

UiRig::UiRig(ChipType chip, bool allocation_fails, const std::string& trace) {
    auto faulty = std::make_unique<FaultyPort>(chip);
    // Taken before the port is moved into the setup. Both pointers are borrowed and last as long
    // as the program keeps the port.
    port = faulty.get();
    board = &faulty->board;
    TarvelloApp::Setup setup;
    setup.port.port = std::move(faulty);
    setup.port.simulated = true;
    if (!trace.empty()) {
        add_trace(setup.port, trace);
        EXPECT_NE(setup.port.port, nullptr) << setup.port.error;
    }
    if (allocation_fails) {
        setup.allocator = [](std::size_t) -> std::uint8_t* { return nullptr; };
    }
    begin(std::move(setup), chip);
}

UiRig::UiRig(const QStringList& arguments, ChipType chip) {
    const CommandLine command =
        parse_command_line(QStringList{QStringLiteral("tarvello")} + arguments);
    EXPECT_EQ(command.action, CommandLine::Action::run) << command.error.toStdString();
    TarvelloApp::Setup setup;
    setup.port = open_backend(command.backend);
    // port stays null on this path, so a test that wants fail_after() has to use the other
    // constructor.
    board = setup.port.simulated_board;
    EXPECT_NE(board, nullptr) << setup.port.error;
    begin(std::move(setup), chip);
}

void UiRig::begin(TarvelloApp::Setup setup, ChipType chip) {
    setup.file_chooser = [](FileDialog&) { return false; };
    start(std::move(setup));
    // Has to follow start(), since the watch hooks into the program's windows.
    watch = std::make_unique<OperationWatch>(*app);
    // The user's first step: the type of the chip in the socket.
    choose_type(chip);
}

UiRig::~UiRig() {
    // Puts the tests on a UiRig under the protocol check as well. It has to run here, while the
    // base class still holds the program and with it the board.
    if (board != nullptr) {
        expect_no_protocol_violations(*board, app->programmer.chip_type);
    }
    watch.reset();
}

void UiRig::choose_type(ChipType chip_type) {
    app->main_window->type_command();
    TypeDialog& dialog = *app->type_dialog;
    dialog.button_of(chip_type)->setChecked(true);
    dialog.ok_button->click();
}

void UiRig::load_image(const std::vector<std::uint8_t>& bytes) {
    app->image.replace_image(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    app->main_window->enable_after_image(true);
}

void UiRig::read(const QString& start, const QString& count) {
    app->main_window->read_command();
    type_into(app->read_dialog->start_field, start);
    type_into(app->read_dialog->count_field, count);
    app->read_dialog->ok_button->click();
}

void UiRig::write_or_compare(bool compare, const QString& chip_start, const QString& count,
                             const QString& data_start) {
    if (compare) {
        app->main_window->compare_command();
    } else {
        app->main_window->write_command();
    }
    type_into(app->write_dialog->start_field, chip_start);
    type_into(app->write_dialog->count_field, count);
    type_into(app->write_dialog->offset_field, data_start);
    app->write_dialog->ok_button->click();
}

void expect_clean_ending(const UiRig& rig) {
    // Counts from the last clear(), and holds with the message still on screen. The at_message
    // flags tell of the moment the message came up; the checks of the windows tell of now.
    EXPECT_EQ(rig.watch->messages, 1);
    EXPECT_FALSE(rig.watch->progress_visible_at_message);
    EXPECT_FALSE(rig.watch->cursor_busy_at_message);
    EXPECT_FALSE(rig.watch->running_at_message);
    EXPECT_FALSE(rig.watch->painted_outside_operation);
    EXPECT_FALSE(rig.watch->cursor_idle_at_paint);
    EXPECT_FALSE(rig.app->progress_window->isVisible());
    EXPECT_FALSE(rig.app->write_dialog->isVisible());
    EXPECT_TRUE(rig.app->main_window->isEnabled());
    EXPECT_FALSE(screen_cursor_busy());
    EXPECT_FALSE(rig.app->operation_running);
    // No field is waiting for the focus, unlike after a refused entry.
    EXPECT_EQ(rig.app->focus_return, FocusField::none);
}

} // namespace tarvello::testing
