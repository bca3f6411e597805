#include "reportkit/qt/PreviewOutput.h"

#include <QEventLoop>
#include <QGuiApplication>

#include "reportkit/OutputError.h"
#include "reportkit/qt/PreviewWindow.h"
#include "reportkit/qt/PrintOutput.h"

using namespace Qt::StringLiterals;

namespace rk::qt {

void previewReport(Report& report) {
    previewReport(report, &printReport);
}

void previewReport(Report& report, const std::function<void(Report&)>& print) {
    const QString platform = QGuiApplication::platformName();
    if (platform.isEmpty() || platform == u"offscreen"_s || platform == u"minimal"_s) {
        throw OutputError("preview needs a display");
    }
    PreviewWindow window(report, print);
    window.open();
    window.renderPages();
    if (window.isClosed()) {
        return;
    }
    QEventLoop loop;
    QObject::connect(&window, &PreviewWindow::closed, &loop, &QEventLoop::quit);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop,
                     &QEventLoop::quit);
    loop.exec();
}

}  // namespace rk::qt
