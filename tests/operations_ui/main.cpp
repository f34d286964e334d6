#include "tests/temp_folder.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Qt's runtime folder, caches and settings go to a home of this run's own.
    const tarvello::testing::PrivateHome home;
    // The dialogs are real windows; run them without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
