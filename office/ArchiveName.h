#pragma once
// What an archive copy is called: DIR/<kind's name>-<fund account>-<YYYYMMDD-HHMMSS>.pdf, with -2,
// -3, ... before the extension when a name is taken. A name never exceeds the folder's limit: a
// fund account too long for it is shortened, and a digest of the whole account keeps the names of
// accounts that share their beginning apart.
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

#include "driver/Text.h"

namespace zedi {

// The fund account as it stands in a file name: ASCII letters, digits, '-' and '_' kept, every
// other character (a slash, a dot, a blank, a Chinese character) one '_'; "unknown" when empty.
std::string archiveAccountPart(TextView fundAccount);

// The longest file name most file systems take (NAME_MAX), in bytes.
inline constexpr std::size_t kCommonNameLimit = 255;

// The file name (no folder) of a copy printed at localTime; attempt 1 is the plain name, attempt
// n > 1 has "-n" before ".pdf". A name longer than nameLimit bytes has its account part cut and
// followed by '_' and 16 hexadecimal digits of the account's SHA-256 (of its UTF-8), so that it
// is exactly nameLimit bytes long; a limit too small even for that gives the digest alone.
std::string archiveFileName(std::string_view kind, TextView fundAccount, const std::tm& localTime,
                            int attempt, std::size_t nameLimit = kCommonNameLimit);

// The length of the longest name archiveFileName gives for kind in a folder without limit, with
// any account shortened to its digest: a folder whose limit is below it cannot name every copy.
std::size_t shortestArchiveNameLimit(std::string_view kind, int lastAttempt);

}  // namespace zedi
