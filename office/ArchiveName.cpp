#include "office/ArchiveName.h"

#include <cstdio>

#include "office/Sha256.h"

namespace zedi {

namespace {

constexpr bool keptInName(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'_';
}

// Enough to tell the accounts of one office apart, short enough to leave most of the account.
constexpr std::size_t kDigestDigits = 16;

// "-YYYYMMDD-HHMMSS", then "-n" from the second attempt, then ".pdf": what follows the account.
std::string nameEnding(const std::tm& localTime, int attempt) {
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d", localTime.tm_year + 1900,
                  localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                  localTime.tm_sec);
    std::string ending = stamp;
    if (attempt > 1) {
        ending += '-' + std::to_string(attempt);
    }
    return ending + ".pdf";
}

}  // namespace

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
                            int attempt, std::size_t nameLimit) {
    const std::string start = std::string(kind) + '-';
    const std::string ending = nameEnding(localTime, attempt);
    // Every character of the account part is one byte.
    std::string account = archiveAccountPart(fundAccount);
    if (start.size() + account.size() + ending.size() > nameLimit) {
        const std::string digest = sha256Hex(toUtf8(fundAccount)).substr(0, kDigestDigits);
        const std::size_t fixed = start.size() + 1 + digest.size() + ending.size();
        account.resize(nameLimit > fixed ? nameLimit - fixed : 0);
        account = account.empty() ? digest : account + '_' + digest;
    }
    return start + account + ending;
}

std::size_t shortestArchiveNameLimit(std::string_view kind, int lastAttempt) {
    return kind.size() + 1 + kDigestDigits + nameEnding(std::tm{}, lastAttempt).size();
}

}  // namespace zedi
