// Test entry for the Qt outputs: Qt needs its application object before any font, painter or
// window exists, and a platform it can start without a display.
#include <gtest/gtest.h>

#include <QApplication>

#include "appkit/Application.h"
#include "reportkit/pdf/PdfFilesTable.h"
#include "reportkit/qt/Fonts.h"
#include "spooler/cups/SpoolerTable.h"

int main(int argc, char** argv) {
    // Also when the test list is read at build time, outside the test environment.
    const auto displayProbe = appkit::prepareEnvironment();
    QApplication app(argc, argv);
    rk::qt::installFontSubstitutions();
    // The PDF files and spooler functions are linked in: there is no module beside a test
    // program.
    rk::pdf::usePdfFiles(rk::pdf::linkedPdfFiles());
    spooler::useSpooler(spooler::cups::linkedSpooler());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
