#pragma once
// Our application object: the title, a hidden main window, the event loop and the standard
// error box. Without a display it runs on Qt's offscreen platform.
#include <QApplication>
#include <QString>
#include <QTranslator>
#include <memory>
#include <vector>

#include "appkit/X11Display.h"
#include "office/Message.h"

namespace appkit {

// To be called before the QApplication exists: picks the offscreen platform when there is no
// display (QT_QPA_PLATFORM and WAYLAND_DISPLAY empty, and DISPLAY empty or naming an X server
// that does not answer), X with offscreen as its fallback when DISPLAY names one that answers,
// and gives a user without one a private XDG_RUNTIME_DIR. Returns the connection that found
// the X server answering (null otherwise): hold it until the QApplication exists.
std::unique_ptr<X11Connection> prepareEnvironment();

// The error box text, closed with the full stop of its language. A message that ends in Chinese
// is a Chinese sentence: "。" is appended unless it ends in a Chinese full stop, question or
// exclamation mark already. Any other message gets fullStop when the code of its last character
// is higher than that of the ASCII full stop, or it ends in a closing quote or bracket; fullStop is
// the interface language's own for a message translated into it.
QString errorBoxText(const QString& message, const QString& fullStop = QStringLiteral("."));
// What the error box shows for a job's message: in the interface's language
// (translatedMessage), closed with that language's full stop.
QString errorBoxMessage(const zedi::Message& message);

class Application {
public:
    Application(int& argc, char** argv, const QString& title);
    ~Application();

    QString title() const;
    // Sets the fonts up (the font substitutions in place) unless done before: before anything
    // lays out, paints or measures text. The thread the application runs on.
    void fontsReady() const;
    // Writes the error to standard error, and shows the error box (stop icon, OK, captioned
    // with the title, the message in the interface's language) where a display exists, unless
    // the box is switched off.
    void showError(const zedi::Message& message) const;
    // false: failures go to standard error only, so that a run nobody watches never waits for
    // a click.
    void setErrorBox(bool shown);
    // Writes "warning: <message>" to standard error; the job goes on.
    void showWarning(const zedi::Message& message) const;
    int exec();
    void exit(int status);

private:
    void installTranslations();

    std::unique_ptr<QApplication> app_;
    bool errorBox_ = true;
    mutable bool fontsSetUp_ = false;
    // The windows speak the user's language: Qt's own texts and the program's.
    std::vector<std::unique_ptr<QTranslator>> translators_;
};

}  // namespace appkit
