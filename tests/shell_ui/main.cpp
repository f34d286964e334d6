#include "tests/temp_folder.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Qt's runtime folder, caches and settings go to a home of this run's own.
    const tarvello::testing::PrivateHome home;
    // The windows are real; run them without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // The dialogs are windows of their own; closing one must not end the run.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
