#include "tests/temp_folder.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

QtMessageHandler default_handler = nullptr;

// The offscreen platform says, for every window, that it cannot raise it or
// pass on size hints; that says nothing about the program.
void quiet_platform(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("This plugin does not support"))) {
        return;
    }
    default_handler(type, context, text);
}

} // namespace

int main(int argc, char** argv) {
    // Qt's runtime folder, caches and settings go to a home of this run's own.
    const tarvello::testing::PrivateHome home;
    // The windows are real; run them without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    default_handler = qInstallMessageHandler(quiet_platform);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
