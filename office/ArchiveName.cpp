#include "office/ArchiveName.h"

#include <cstdio>

#include "driver/FieldSplitter.h"

namespace zedi {

namespace {

constexpr bool keptInName(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'_';
}

constexpr int kCertificateAccountField = 10;
constexpr int kStatementAccountField = 42;

}  // namespace

std::string_view archiveKindName(ReportKind kind) {
    return kind == ReportKind::Statement ? "statement" : "certificate";
}

std::string archiveAccountPart(TextView fundAccount) {
    if (fundAccount.empty()) {
        return "unknown";
    }
    std::string part;
    for (std::size_t i = 0; i < fundAccount.size(); ++i) {
        const char16_t c = fundAccount[i];
        if (keptInName(c)) {
            part += static_cast<char>(c);
            continue;
        }
        // A character beyond the Basic Multilingual Plane is one character, not two.
        if (isHighSurrogate(c) && i + 1 < fundAccount.size() &&
            isLowSurrogate(fundAccount[i + 1])) {
            ++i;
        }
        part += '_';
    }
    return part;
}

std::string archiveFileName(std::string_view kind, TextView fundAccount, const std::tm& localTime,
                            int attempt) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", localTime.tm_year + 1900,
                  localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                  localTime.tm_sec);
    std::string name = std::string(kind) + '-' + archiveAccountPart(fundAccount) + '-' + stamp;
    if (attempt > 1) {
        name += '-' + std::to_string(attempt);
    }
    return name + ".pdf";
}

Text fundAccountOf(const DataLines& lines, ReportKind kind, char16_t delimiter, char16_t quote) {
    const bool statement = kind == ReportKind::Statement;
    const int wanted = statement ? kStatementAccountField : kCertificateAccountField;
    Text account;
    const auto last = static_cast<std::ptrdiff_t>(lines.count()) - 1;
    for (std::ptrdiff_t i = 4; i <= last; ++i) {
        const Text line = lines.line(i);
        if (recordKind(line) != u'1') {
            continue;
        }
        splitFields(line, delimiter, quote, true, [&](int number, const Text& value) {
            if (number == wanted) {
                account = value;
            }
        });
        // The statement takes its first customer record; on the certificate a later record's
        // value prints over an earlier one.
        if (statement) {
            break;
        }
    }
    return account;
}

}  // namespace zedi
