#include "appkit/CommandLineText.h"

#include <QLocale>
#include <QString>
#include <QTranslator>

namespace appkit {

namespace {

// The catalogue of the locale as Qt reads it (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), the one
// the windows use; empty when there is none (English, the C locale).
const QTranslator& catalogue() {
    static const QTranslator* const translator = [] {
        auto* loaded = new QTranslator;
        // Not loaded (no catalogue for the language) it translates nothing.
        (void)loaded->load(QLocale(), QStringLiteral("zedirararcy"), QStringLiteral("_"),
                           QStringLiteral(":/i18n"));
        return loaded;
    }();
    return *translator;
}

}  // namespace

std::string commandLineText(const char* context, const std::string& english) {
    const QString translated = catalogue().translate(context, english.c_str());
    return translated.isEmpty() ? english : translated.toStdString();
}

std::string usageErrorText(const zedi::UsageRefusal& refusal) {
    zedi::UsageRefusal told = refusal;
    const std::string form = commandLineText("UsageError", refusal.form);
    told.form = form.c_str();
    return told.text();
}

}  // namespace appkit
