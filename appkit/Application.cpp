#include "appkit/Application.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QtGlobal>
#include <cerrno>
#include <cstdio>

#include "appkit/MessageText.h"
#include "appkit/X11Display.h"
#include "office/TerminalText.h"
#include "reportkit/qt/Display.h"
#include "reportkit/qt/Fonts.h"

using namespace Qt::StringLiterals;

namespace appkit {

namespace {

bool unset(const char* name) {
    return qEnvironmentVariableIsEmpty(name);
}

// Qt warns on standard error on every start when the user has no runtime folder (root, or a
// service user no login session gave one); give it a private one.
void ensureRuntimeDir() {
    if (!unset("XDG_RUNTIME_DIR")) {
        return;
    }
    const QByteArray dir = "/tmp/runtime-" + QByteArray::number(getuid());
    if (mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) {
        return;
    }
    struct stat info {};
    if (lstat(dir.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
        return;
    }
    chmod(dir.constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", dir);
}

// A character of Chinese text: an ideograph, or CJK or full-width punctuation.
bool isChinese(QChar c) {
    const char16_t code = c.unicode();
    return c.script() == QChar::Script_Han || (code >= 0x3000 && code <= 0x303F) ||
           (code >= 0xFF00 && code <= 0xFFEF);
}

}  // namespace

std::unique_ptr<X11Connection> prepareEnvironment() {
    // Without a display the default platform aborts; printing and PDF work offscreen. An X
    // display that is named but does not answer counts as none: only a preview needs it, and
    // that is then refused with its own message.
    std::unique_ptr<X11Connection> x11;
    if (unset("QT_QPA_PLATFORM") && unset("WAYLAND_DISPLAY")) {
        if (!unset("DISPLAY")) {
            x11 = std::make_unique<X11Connection>(qgetenv("DISPLAY").constData());
        }
        if (x11 && x11->answers()) {
            // A server that answered may still turn Qt away (it went, or is full): Qt then
            // goes on offscreen rather than abort, and a preview is refused as without one.
            qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
        } else {
            x11.reset();
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    ensureRuntimeDir();
    return x11;
}

QString errorBoxText(const QString& message, const QString& fullStop) {
    if (message.isEmpty()) {
        return message;
    }
    const QChar last = message.back();
    if (isChinese(last)) {
        return u"。！？"_s.contains(last) ? message : message + u'。';
    }
    // A closing quote or bracket ends a sentence as the word before it would.
    if (last.unicode() > u'.' || last == u'"' || last == u'\'' || last == u')') {
        return message + fullStop;
    }
    return message;
}

QString errorBoxMessage(const zedi::Message& message) {
    // A message of the program is in the interface's language, and ends with its full stop; a
    // text from outside keeps the full stop of the language it was written in.
    const QString fullStop =
        message.id() == zedi::MessageId::Verbatim
            ? u"."_s
            : QCoreApplication::translate("JobMessage", ".", "the full stop ending a sentence");
    return errorBoxText(translatedMessage(message), fullStop);
}

Application::Application(int& argc, char** argv, const QString& title) {
    // The display's probe stays connected until Qt has its own connection.
    const std::unique_ptr<X11Connection> probe = prepareEnvironment();
    app_ = std::make_unique<QApplication>(argc, argv);
    // Only the name: a display name would be appended to every window caption on X11, and the
    // preview's caption is the report title alone.
    QApplication::setApplicationName(title);
    // The program has no main window: the job ends the program, not the last window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    installTranslations();
}

void Application::fontsReady() const {
    // The font list and the substitutions: on the calling thread, once. A single document's run
    // does it while its start timer waits, so no thread is started for it.
    if (fontsSetUp_) {
        return;
    }
    fontsSetUp_ = true;
    rk::qt::installFontSubstitutions();
}

void Application::installTranslations() {
    // The locale as Qt reads it (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); none found is English,
    // the language the texts are written in. The job's error messages are translated in the
    // error box only: on standard error callers' logs match them.
    const QLocale locale;
    const QString qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const std::pair<QString, QString> catalogs[] = {
        {u"qtbase"_s, qtTranslations},
        {u"zedirararcy"_s, u":/i18n"_s},
    };
    for (const auto& [name, folder] : catalogs) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(locale, name, u"_"_s, folder)) {
            QCoreApplication::installTranslator(translator.get());
            translators_.push_back(std::move(translator));
        }
    }
}

Application::~Application() = default;

QString Application::title() const {
    return QApplication::applicationName();
}

void Application::showError(const zedi::Message& message) const {
    std::fprintf(stderr, "%s: %s\n", title().toUtf8().constData(),
                 zedi::escapedControls(zedi::englishText(message)).c_str());
    std::fflush(stderr);
    if (errorBox_ && rk::qt::hasDisplay()) {
        fontsReady();
        QMessageBox box(QMessageBox::Critical, title(), errorBoxMessage(message), QMessageBox::Ok);
        // A path, a settings value or a spooler's text is shown as the text it is: never read
        // as markup that could draw pictures or a message of its own.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

void Application::showWarning(const zedi::Message& message) const {
    std::fprintf(stderr, "%s: warning: %s\n", title().toUtf8().constData(),
                 zedi::escapedControls(zedi::englishText(message)).c_str());
    std::fflush(stderr);
}

void Application::setErrorBox(bool shown) {
    errorBox_ = shown;
}

int Application::exec() {
    return QApplication::exec();
}

void Application::exit(int status) {
    QApplication::exit(status);
}

}  // namespace appkit
