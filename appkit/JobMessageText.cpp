#include "appkit/JobMessageText.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <vector>

namespace appkit {

namespace {

// A form of message: its English text with %1, %2 … where the variable parts go. translated
// says which parts are themselves messages (a cause inside "cannot print: %1"), looked up in
// turn; the others (paths, names, numbers) are shown as they are.
struct MessageForm {
    const char* english;
    unsigned translatedParts;  // bit n: part %n+1 is a message of its own
};

constexpr unsigned part(int n) {
    return 1u << (n - 1);
}

// The most specific form first: a message takes the first form it matches.
const MessageForm kForms[] = {
    {QT_TRANSLATE_NOOP("JobMessage", "Cannot open file %1"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "Data file holds a NUL byte in line %1"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "Text exceeds memo capacity"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "Out of memory"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "Unexpected error"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "preview needs a display"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "cannot print: no temporary folder for the pages: %1"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "cannot print: %1"), part(1)},
    {QT_TRANSLATE_NOOP("JobMessage", "the print spooler is not running"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "no printer named \"%1\""), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "no printer is installed"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "no default printer is set"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "Cannot write the PDF file %1: %2"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "cannot read the background picture %1: %2"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "no background picture is set for the %1"), part(1)},
    {QT_TRANSLATE_NOOP("JobMessage", "certificate"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "statement"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "calibration sheet"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "settings file %1: cannot be read: %2"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "settings file %1, line %2, %3: %4"), part(4)},
    {QT_TRANSLATE_NOOP("JobMessage", "settings file %1, line %2: %3"), part(3)},
    {QT_TRANSLATE_NOOP("JobMessage", "not a group, key or comment"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "holds a NUL byte"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "unknown group"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "unknown key"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "the destination name is empty"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "the value is empty"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "the quoted value has no closing quote"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "text follows the closing quote"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "given twice (lines %1 and %2)"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "\"%1\" is not a number"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "%1 is beyond ±20 mm"), 0},
    {QT_TRANSLATE_NOOP("JobMessage", "\"%1\" is neither yes nor no"), 0},
};

// The form as a pattern over the whole message: the literal text exactly, each variable part
// as short as the rest allows, the last as long as it is.
QRegularExpression patternOf(const QString& form) {
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    QString pattern = QStringLiteral("^");
    qsizetype from = 0;
    QRegularExpressionMatchIterator places = placeholder.globalMatch(form);
    while (places.hasNext()) {
        const QRegularExpressionMatch place = places.next();
        pattern += QRegularExpression::escape(form.mid(from, place.capturedStart() - from));
        pattern += places.hasNext() ? QStringLiteral("(.*?)") : QStringLiteral("(.*)");
        from = place.capturedEnd();
    }
    pattern += QRegularExpression::escape(form.mid(from)) + QStringLiteral("$");
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
}

// The parts put in for %1, %2 … in one pass: a part that itself holds "%1" stays as it is.
QString filledIn(const QString& form, const QStringList& parts) {
    QString text;
    for (qsizetype i = 0; i < form.size(); ++i) {
        const QChar c = form[i];
        if (c == u'%' && i + 1 < form.size() && form[i + 1].isDigit()) {
            const int n = form[i + 1].digitValue();
            if (n >= 1 && n <= parts.size()) {
                text += parts[n - 1];
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

}  // namespace

QString translatedJobMessage(const QString& message) {
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> all;
        for (const MessageForm& form : kForms) {
            all.push_back(patternOf(QString::fromUtf8(form.english)));
        }
        return all;
    }();
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const QRegularExpressionMatch match = patterns[i].match(message);
        if (!match.hasMatch()) {
            continue;
        }
        QStringList parts;
        for (int n = 1; n <= match.lastCapturedIndex(); ++n) {
            const QString value = match.captured(n);
            parts.push_back((kForms[i].translatedParts & part(n)) != 0 ? translatedJobMessage(value)
                                                                       : value);
        }
        return filledIn(QCoreApplication::translate("JobMessage", kForms[i].english), parts);
    }
    return message;
}

}  // namespace appkit
