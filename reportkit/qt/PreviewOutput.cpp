#include "reportkit/qt/PreviewOutput.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "reportkit/OutputError.h"
#include "reportkit/qt/Display.h"
#include "reportkit/qt/PreviewWindow.h"

namespace rk::qt {

void previewReport(Report& report, const std::function<PrintedJob(Report&)>& print,
                   const PrintFailed& failed, const QString& backgroundPath) {
    if (!hasDisplay()) {
        throw OutputError(OutputFault::PreviewNeedsDisplay, {},
                          "preview needs a display; --pdf FILE writes the document without one");
    }
    PreviewWindow window(report, print, failed);
    if (!backgroundPath.isEmpty()) {
        window.setBackground(backgroundPath);
    }
    window.open();
    window.renderPages();
    if (!window.isClosed()) {
        QEventLoop loop;
        QObject::connect(&window, &PreviewWindow::closed, &loop, &QEventLoop::quit);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop,
                         &QEventLoop::quit);
        loop.exec();
    }
    if (window.lastPrintingFailed()) {
        throw ReportedOutputError(window.lastPrintingError().toStdString());
    }
}

}  // namespace rk::qt
