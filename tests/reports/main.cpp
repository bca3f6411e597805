// Test entry for the report forms: the PDF checks need a Qt application, headless.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "reportkit/qt/Fonts.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    rk::qt::installFontSubstitutions();
    return RUN_ALL_TESTS();
}
