#pragma once
// Our application object: the title, a hidden main window, the event loop and the standard
// error box. Without a display it runs on Qt's offscreen platform.
#include <QApplication>
#include <QString>
#include <QTranslator>
#include <memory>
#include <thread>
#include <vector>

namespace appkit {

// To be called before the QApplication exists: picks the offscreen platform when there is no
// display (QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY all empty) and gives root a private
// XDG_RUNTIME_DIR.
void prepareEnvironment();

// The error box text: a full stop is appended when the code of the message's last character is
// higher than that of the full stop.
QString errorBoxText(const QString& message);

class Application {
public:
    Application(int& argc, char** argv, const QString& title);
    ~Application();

    QString title() const;
    // Waits until the fonts are set up (the font substitutions in place): before anything lays
    // out, paints or measures text.
    void fontsReady() const;
    // Writes the error to standard error, and shows the error box (stop icon, OK, captioned
    // with the title) where a display exists.
    void showError(const QString& message) const;
    int exec();
    void exit(int status);

private:
    void installTranslations();

    std::unique_ptr<QApplication> app_;
    mutable std::thread fontSetUp_;
    // The windows speak the user's language: Qt's own texts and the program's.
    std::vector<std::unique_ptr<QTranslator>> translators_;
};

}  // namespace appkit
