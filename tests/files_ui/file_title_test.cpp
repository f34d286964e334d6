// The file in the title: the rule on its own, the title through loads,
// edits, saves and chip reads, and the file named on the command line,
// loaded at start as Load loads it.

#include "tests/files_ui/files_rig.h"

#include "editor/string_grid.h"
#include "shell/window_title.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace tarvello::testing {
namespace {

TEST(WindowTitle, Rule) {
    struct Case {
        TitleFacts facts;
        QString title;
    };
    const QString note = QStringLiteral("simulated 27512 board");
    const Case cases[] = {
        {{false, {}, false, {}}, QStringLiteral("Tarvello")},
        {{false, {}, false, note}, QStringLiteral("Tarvello — simulated 27512 board")},
        {{true, QStringLiteral("/roms/monitor.hex"), false, {}},
         QStringLiteral("monitor.hex — Tarvello")},
        {{true, QStringLiteral("/roms/monitor.hex"), true, {}},
         QStringLiteral("*monitor.hex — Tarvello")},
        {{true, QStringLiteral("/roms/monitor.hex"), true, note},
         QStringLiteral("*monitor.hex — Tarvello — simulated 27512 board")},
        // A relative name, and one without an extension.
        {{true, QStringLiteral("romimage"), false, note},
         QStringLiteral("romimage — Tarvello — simulated 27512 board")},
        // A chip read: the image has no file until it is saved.
        {{true, {}, false, note}, QStringLiteral("Untitled — Tarvello — simulated 27512 board")},
        {{true, {}, true, {}}, QStringLiteral("*Untitled — Tarvello")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window_title(c.facts), c.title);
    }
}

std::vector<std::uint8_t> text_bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Four bytes, "ABCD", at 0.
const std::string good_hex = ":0400000041424344F2\n:00000001FF\n";

TEST(WindowTitle, FollowsTheImagesFileAndItsUnsavedEdits) {
    FilesRig rig(true);
    const QString window_note = QStringLiteral(" — Tarvello — simulated board");
    const auto title = [&rig] { return rig.main_window().windowTitle(); };
    // A dialog taken down: the window manager hands the main window the
    // keyboard again, which the offscreen platform leaves to the program.
    const auto back_to_window = [&rig] {
        rig.main_window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&rig.main_window()));
        FilesRig::settle();
        if (QApplication::activeWindow() != &rig.main_window()) {
            QApplication::setActiveWindow(&rig.main_window());
        }
    };
    EXPECT_EQ(title(), QStringLiteral("Tarvello — simulated board"));

    rig.load(rig.write_file("monitor.hex", text_bytes(good_hex)));
    EXPECT_EQ(title(), "monitor.hex" + window_note);
    // A load that fails leaves the image, and so the title, as it was.
    rig.load(rig.path("missing.hex"));
    ASSERT_TRUE(rig.message_up());
    rig.press_message_ok();
    EXPECT_EQ(title(), "monitor.hex" + window_note);
    back_to_window();
    rig.make_unsaved_edit();
    EXPECT_EQ(title(), "*monitor.hex" + window_note);

    // Saved under another name: the image is that file's now.
    rig.save(rig.path("copy.bin"));
    EXPECT_EQ(title(), "copy.bin" + window_note);
    EXPECT_TRUE(rig.main_window().windowFilePath().endsWith(QStringLiteral("/copy.bin")));

    rig.read_chip();
    if (rig.message_up()) {
        rig.press_message_ok();
    }
    ASSERT_TRUE(rig.app->image.data_loaded);
    EXPECT_EQ(title(), "Untitled" + window_note);
    EXPECT_TRUE(rig.main_window().windowFilePath().isEmpty());
    back_to_window();
    rig.make_unsaved_edit();
    EXPECT_EQ(title(), "*Untitled" + window_note);
}

TEST(StartFile, AGoodFileIsLoadedAsLoadLoadsIt) {
    FilesRig rig;
    const QString file = rig.write_file("monitor.hex", text_bytes(good_hex));
    rig.app->load_start_file(file);
    EXPECT_FALSE(rig.message_up());
    ASSERT_TRUE(rig.app->image.data_loaded);
    EXPECT_EQ(rig.app->image.data_size, 4);
    EXPECT_EQ(rig.main_window().hex_grid->cell(3, 0), QStringLiteral("44"));
    EXPECT_TRUE(rig.main_window().hex_grid->isEnabled());
    EXPECT_EQ(rig.main_window().windowTitle(), QStringLiteral("monitor.hex — Tarvello"));
}

TEST(StartFile, AFileThatCannotBeLoadedGivesLoadsMessageAndTheProgramGoesOnEmpty) {
    FilesRig rig;
    struct Case {
        const char* name;
        QString path;
    };
    const Case cases[] = {
        {"bad checksum", rig.write_file("bad.hex", text_bytes(":0400000041424344F3\n"))},
        {"not a HEX file", rig.write_file("page.hex", text_bytes("<!DOCTYPE html>\n"))},
        {"missing", rig.path("missing.hex")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What Load says of the same file.
        rig.load(c.path);
        ASSERT_TRUE(rig.message_up());
        const QString load_message = rig.message_text();
        rig.press_message_ok();

        rig.app->load_start_file(c.path);
        ASSERT_TRUE(rig.message_up());
        EXPECT_EQ(rig.message_caption(), QStringLiteral("LOAD FILE"));
        EXPECT_EQ(rig.message_text(), load_message);
        EXPECT_FALSE(load_message.isEmpty());
        rig.press_message_ok();
        EXPECT_FALSE(rig.app->image.data_loaded);
        EXPECT_FALSE(rig.main_window().hex_grid->isEnabled());
        EXPECT_TRUE(rig.main_window().isEnabled());
        EXPECT_EQ(rig.main_window().windowTitle(), QStringLiteral("Tarvello"));
    }
}

} // namespace
} // namespace tarvello::testing
