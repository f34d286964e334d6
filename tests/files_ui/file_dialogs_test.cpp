// The real load and save dialogs: their options, and a load and a save
// typed into them as a user would, offscreen. The other tests answer the
// dialogs through the program's chooser and never run these.

#include "tests/files_ui/files_rig.h"

#include "shell/image_file_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tarvello::testing {
namespace {

TEST(FileDialogs, OptionsOfTheRealDialogs) {
    FilesRig rig;
    ImageFileDialog open(&rig.main_window(), rig.main_window().open_dialog);
    EXPECT_EQ(open.windowTitle(), "Load Data");
    EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFile);
    // A typed "romimage" stays "romimage".
    EXPECT_EQ(open.defaultSuffix(), "");
    EXPECT_EQ(open.nameFilters(), image_file_filters());
    EXPECT_EQ(open.nameFilters().last(), "All files (*)");
    EXPECT_EQ(open.selectedNameFilter(), image_file_filters().first());

    ImageFileDialog save(&rig.main_window(), rig.main_window().save_dialog);
    EXPECT_EQ(save.windowTitle(), "Save Data");
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save.fileMode(), QFileDialog::AnyFile);
    EXPECT_FALSE(save.testOption(QFileDialog::DontConfirmOverwrite))
        << "replacing a file must be asked";
    EXPECT_EQ(save.nameFilters(), image_file_filters());
    EXPECT_EQ(save.defaultSuffix(), "dat");
    // The extension a bare name gets follows the chosen format.
    const struct {
        int filter;
        const char* suffix;
    } suffixes[] = {{0, "dat"}, {1, "dat"}, {2, "hex"}, {3, "s19"}, {4, "dat"}};
    for (const auto& s : suffixes) {
        save.selectNameFilter(image_file_filters()[s.filter]);
        emit save.filterSelected(image_file_filters()[s.filter]);
        EXPECT_EQ(save.defaultSuffix(), s.suffix) << s.filter;
    }
}

TEST(FileDialogs, ARememberedFolderThatIsGoneLeavesTheNameEmpty) {
    FilesRig rig;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString gone = dir.filePath(QStringLiteral("images"));
    FileDialog settings = rig.main_window().open_dialog;
    for (const QString& folder : {gone, dir.path()}) {
        SCOPED_TRACE(folder.toStdString());
        settings.folder = folder;
        ImageFileDialog open(&rig.main_window(), settings);
        auto* name = open.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QString());
    }
}

// Drives the modal dialogs that come up while a command runs: each step
// waits for a modal window of its kind and acts on it with the keyboard.
class DialogScript {
public:
    struct Step {
        std::function<bool(QWidget*)> is_for;
        std::function<void(QWidget*)> act;
    };
    explicit DialogScript(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(10);
    }
    bool done() const { return next_ == steps_.size(); }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        // A step that never comes would leave the command waiting in its
        // dialog for ever: give up after five seconds and close it.
        if (!done() && ++polls_ > 500) {
            ADD_FAILURE() << "step " << next_ << " never came; modal "
                          << (modal ? modal->metaObject()->className() : "none") << ", focus "
                          << (QApplication::focusWidget()
                                  ? QApplication::focusWidget()->metaObject()->className()
                                  : "none");
            next_ = steps_.size();
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            }
            return;
        }
        if (done() || modal == nullptr || !modal->isVisible() || !steps_[next_].is_for(modal)) {
            return;
        }
        // Keys go where the focus is, as a user's do: wait until the new
        // window has it.
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr || focused->window() != modal) {
            modal->activateWindow();
            return;
        }
        // The step runs on a turn of its own: a window it opens runs a
        // nested event loop, in which this timer, still in its slot, would
        // never fire again.
        const auto act = steps_[next_++].act;
        QTimer::singleShot(0, modal, [act, modal] { act(modal); });
    }
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int polls_ = 0;
    QTimer timer_;
};

bool is_file_dialog(QWidget* w) {
    return qobject_cast<ImageFileDialog*>(w) != nullptr;
}
bool is_message_box(QWidget* w) {
    return qobject_cast<QMessageBox*>(w) != nullptr;
}

// Types `text` into the name field, which has the focus, and presses Enter.
void type_name_and_enter(QWidget* dialog, const QString& text) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_EQ(focused->window(), dialog);
    ASSERT_NE(qobject_cast<QLineEdit*>(focused), nullptr) << "focus is not in the name field";
    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused, text);
    // The name completer may have a list up; it takes Escape, not the dialog.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QTest::keyClick(popup, Qt::Key_Escape);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

TEST(FileDialogs, LoadAndSaveTypedIntoTheRealDialogs) {
    FilesRig rig;
    rig.app->file_chooser = nullptr;
    // A name without a dot, under the "All images" filter it starts with.
    const auto image = std::vector<std::uint8_t>{1, 2, 3, 4, 5};
    rig.write_file("romimage", image);
    {
        DialogScript script(
            {{is_file_dialog, [&](QWidget* d) { type_name_and_enter(d, rig.path("romimage")); }}});
        rig.main_window().load_button->click();
        EXPECT_TRUE(script.done());
    }
    EXPECT_FALSE(rig.message_up()) << rig.message_text().toStdString();
    EXPECT_EQ(rig.image(), image);

    // A folder that does not exist: the save dialog says so and stays; the
    // name typed next, without extension, gets the format's.
    QString warning;
    {
        DialogScript script({
            {is_file_dialog, [&](QWidget* d) { type_name_and_enter(d, rig.path("no/such/rom")); }},
            {is_message_box,
             [&](QWidget* box) {
                 warning = static_cast<QMessageBox*>(box)->text();
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             }},
            {is_file_dialog,
             [&](QWidget* d) {
                 auto* dialog = static_cast<ImageFileDialog*>(d);
                 dialog->selectNameFilter(image_file_filters()[2]);
                 emit dialog->filterSelected(image_file_filters()[2]);
                 type_name_and_enter(d, rig.path("rom"));
             }},
        });
        rig.main_window().save_button->click();
        EXPECT_TRUE(script.done());
    }
    EXPECT_EQ(warning, "The folder " + rig.path("no/such") + " does not exist.");
    EXPECT_FALSE(rig.message_up()) << rig.message_text().toStdString();
    ASSERT_TRUE(rig.exists(rig.path("rom.hex")));
    EXPECT_EQ(rig.read_file(rig.path("rom.hex")).front(), ':');
    EXPECT_TRUE(rig.app->image.data_saved);
}

} // namespace
} // namespace tarvello::testing
