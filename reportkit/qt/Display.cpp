#include "reportkit/qt/Display.h"

#include <QApplication>
#include <QString>

using namespace Qt::StringLiterals;

namespace rk::qt {

bool hasDisplay() {
    // Widgets need a QApplication; a bare QGuiApplication shows none.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != u"offscreen"_s && platform != u"minimal"_s;
}

}  // namespace rk::qt
