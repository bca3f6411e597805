// What every run of the program pays before its job starts: a QApplication, headless where
// there is no display, and the 100 ms start timer.
#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTimer::singleShot(100, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}
