#include "tests/operations_ui/ui_rig.h"

#include "operations/progress_window.h"
#include "operations/read_dialog.h"
#include "operations/type_dialog.h"
#include "operations/write_dialog.h"
#include "shell/main_window.h"
#include "shell/message_dialog.h"
#include "shell/ui_style.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvello::testing {

OperationWatch::OperationWatch(TarvelloApp& app) : app_(app) {
    app.Form7->Label4->installEventFilter(this);
    app.Form7->Label3->installEventFilter(this);
    app.BtnBottomDlg->installEventFilter(this);
}

bool OperationWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched == app_.Form7->Label4) {
        const QString text = app_.Form7->Label4->text();
        if (label4_paints.isEmpty()) {
            hourglass_at_first_paint = screen_cursor_busy();
        }
        if (label4_paints.isEmpty() || label4_paints.back() != text) {
            label4_paints << text;
        }
        if (!app_.operation_running) {
            painted_outside_operation = true;
        }
        // The first paint of an operation comes with the window's own, which
        // the empty test and the read make before they set the hourglass.
        if (label4_paints.size() > 1 && !screen_cursor_busy()) {
            cursor_idle_at_paint = true;
        }
        if (at_report) {
            at_report();
        }
    } else if (event->type() == QEvent::Paint && watched == app_.Form7->Label3) {
        ++label3_paints;
    } else if (event->type() == QEvent::Show && watched == app_.BtnBottomDlg.get()) {
        ++messages;
        progress_visible_at_message = progress_visible_at_message || app_.Form7->isVisible();
        cursor_busy_at_message = cursor_busy_at_message || screen_cursor_busy();
        running_at_message = running_at_message || app_.operation_running;
    }
    return false;
}

std::vector<std::int32_t> OperationWatch::reported() const {
    std::vector<std::int32_t> v;
    for (qsizetype i = 1; i < label4_paints.size(); ++i) {
        v.push_back(label4_paints[i].toInt());
    }
    return v;
}

void OperationWatch::clear() {
    label4_paints.clear();
    label3_paints = 0;
    painted_outside_operation = false;
    cursor_idle_at_paint = false;
    hourglass_at_first_paint = false;
    messages = 0;
    progress_visible_at_message = false;
    cursor_busy_at_message = false;
    running_at_message = false;
}

UiRig::UiRig(ChipType chip, bool allocation_fails) {
    auto faulty = std::make_unique<FaultyPort>(chip);
    port = faulty.get();
    board = &faulty->board;
    TarvelloApp::Setup setup;
    setup.port.port = std::move(faulty);
    setup.port.simulated = true;
    if (allocation_fails) {
        setup.allocator = [](std::size_t) -> std::uint8_t* { return nullptr; };
    }
    setup.file_chooser = [](FileDialog&) { return false; };
    start(std::move(setup));
    watch = std::make_unique<OperationWatch>(*app);
    // The user's first step: the type of the chip in the socket.
    choose_type(static_cast<std::int32_t>(chip));
}

UiRig::~UiRig() {
    watch.reset();
}

void UiRig::choose_type(std::int32_t eprom_type) {
    app->Form1->BitBtn7Click();
    TForm2& dialog = *app->Form2;
    QRadioButton* button = eprom_type == 1   ? dialog.RadioButton1
                           : eprom_type == 2 ? dialog.RadioButton2
                           : eprom_type == 4 ? dialog.RadioButton3
                                             : dialog.RadioButton4;
    button->setChecked(true);
    dialog.BitBtn1->click();
}

void UiRig::load_image(const std::vector<std::uint8_t>& bytes) {
    app->image.replace_image(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    app->Form1->enable_after_image(true);
}

void UiRig::read(const QString& start, const QString& count) {
    app->Form1->BitBtn4Click();
    type_into(app->Form3->Edit1, start);
    type_into(app->Form3->Edit2, count);
    app->Form3->BitBtn1->click();
}

void UiRig::write_or_compare(bool compare, const QString& chip_start, const QString& count,
                             const QString& data_start) {
    if (compare) {
        app->Form1->BitBtn6Click();
    } else {
        app->Form1->BitBtn5Click();
    }
    type_into(app->Form4->Edit1, chip_start);
    type_into(app->Form4->Edit2, count);
    type_into(app->Form4->Edit3, data_start);
    app->Form4->BitBtn1->click();
}

void expect_clean_ending(const UiRig& rig) {
    EXPECT_EQ(rig.watch->messages, 1);
    EXPECT_FALSE(rig.watch->progress_visible_at_message);
    EXPECT_FALSE(rig.watch->cursor_busy_at_message);
    EXPECT_FALSE(rig.watch->running_at_message);
    EXPECT_FALSE(rig.watch->painted_outside_operation);
    EXPECT_FALSE(rig.watch->cursor_idle_at_paint);
    EXPECT_FALSE(rig.app->Form7->isVisible());
    EXPECT_FALSE(rig.app->Form4->isVisible());
    EXPECT_TRUE(rig.app->Form1->isEnabled());
    EXPECT_FALSE(screen_cursor_busy());
    EXPECT_FALSE(rig.app->operation_running);
    EXPECT_EQ(rig.app->message_return, 0);
}

} // namespace tarvello::testing
