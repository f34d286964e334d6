// Every text of every window shows in full with the font the program really
// gets for "Arial": Liberation Sans where it is installed, DejaVu Sans (which
// is wider) where it is not. CTest runs this twice more with fontconfig
// told to leave out one of the two, naming in TARVELLO_EXPECT_FONT the
// family that must then be in use.

#include "tests/shell_ui/shell_rig.h"

#include "editor/find_dialog.h"
#include "operations/progress_window.h"
#include "operations/read_dialog.h"
#include "operations/type_dialog.h"
#include "operations/write_dialog.h"
#include "shell/about_box.h"
#include "shell/main_window.h"
#include "shell/message_dialog.h"
#include "shell/quit_dialog.h"

#include <QFontInfo>
#include <QLabel>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvello::testing {
namespace {

std::string name_of(const QLabel* label) {
    return label->window()->metaObject()->className() + std::string(": \"") +
           label->text().toStdString() + "\"";
}

// The label shows `text` in full: on one line within its width, or, when
// it wraps, within its height; and the label lies inside its parent.
void expect_fits(QLabel* label, const QString& text) {
    const QString old_text = label->text();
    label->setText(text);
    SCOPED_TRACE(name_of(label) + " in " + QFontInfo(label->font()).family().toStdString());
    if (label->wordWrap()) {
        EXPECT_LE(label->heightForWidth(label->width()), label->height());
    } else {
        // Trailing blanks show nothing; an indent is room the text cannot use.
        const int room = label->contentsRect().width() - std::max(label->indent(), 0);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(text.trimmed()), room);
    }
    if (label->isVisibleTo(label->parentWidget())) {
        EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry()))
            << "at " << label->x() << ", " << label->y() << " size " << label->width() << " x "
            << label->height() << " in " << label->parentWidget()->width() << " x "
            << label->parentWidget()->height();
    }
    label->setText(old_text);
}

TEST(LabelFit, EveryLabelOfEveryWindowShowsInFull) {
    auto app = started_past_splash();
    MainWindow& f = *app->main_window;
    f.about_command(); // fills in the About box's texts
    const QString expected_family = qEnvironmentVariable("TARVELLO_EXPECT_FONT");
    const QStringList allowed =
        expected_family.isEmpty()
            ? QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}
            : QStringList{expected_family};
    // The texts a label takes besides the one it was built with.
    struct Texts {
        QLabel* label;
        QStringList texts;
    };
    const std::vector<Texts> changing = {
        {f.chip_type_label,
         {QStringLiteral("2764"), QStringLiteral("27128"), QStringLiteral("27256"),
          QStringLiteral("27512")}},
        {f.data_status_label,
         {QStringLiteral("NO DATA LOADED"), QStringLiteral("DATA LOADED"),
          QStringLiteral("DATA NOT SAVED"), QStringLiteral("DATA SAVED"),
          QStringLiteral("Data loaded")}},
        {f.hardware_status_label,
         {QStringLiteral("NO HARDWARE!"), QStringLiteral("WRONG HARDWARE!"),
          QStringLiteral("Unidirectional mode"), QStringLiteral("Bidirectional mode")}},
        {f.data_size_label, {QStringLiteral("65536")}},
        {f.data_extent_label,
         {QStringLiteral("Data: $E000\u2013$FFFF"), QStringLiteral("Data: $0000\u2013$FFFF"),
          QStringLiteral("Data: $10000\u2013$1FFFF"), QStringLiteral("Data: none")}},
        {app->progress_window->address_label, {QStringLiteral("65535")}},
    };
    const QWidget* windows[] = {&f,
                                app->type_dialog.get(),
                                app->read_dialog.get(),
                                app->write_dialog.get(),
                                app->about_box.get(),
                                app->quit_dialog.get(),
                                app->message_dialog.get(),
                                app->find_dialog.get(),
                                app->progress_window.get()};
    int arial_labels = 0;
    for (const QWidget* window : windows) {
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (label->text().isEmpty()) {
                continue;
            }
            if (label->font().family() == QStringLiteral("Arial")) {
                ++arial_labels;
                EXPECT_TRUE(allowed.contains(QFontInfo(label->font()).family()))
                    << name_of(label) << " is in "
                    << QFontInfo(label->font()).family().toStdString();
            }
            expect_fits(label, label->text());
        }
    }
    EXPECT_GT(arial_labels, 20);
    for (const Texts& t : changing) {
        for (const QString& text : t.texts) {
            expect_fits(t.label, text);
        }
    }
}

} // namespace
} // namespace tarvello::testing
