#pragma once
// What an archive copy is called: DIR/<kind>-<fund account>-<YYYYMMDD-HHMMSS>.pdf, with -2, -3, ...
// before the extension when a name is taken.
#include <ctime>
#include <string>
#include <string_view>

#include "driver/CommandLine.h"
#include "driver/DataLines.h"
#include "driver/Text.h"

namespace zedi {

// "certificate" or "statement": the kind as the copy's name and its metadata give it.
std::string_view archiveKindName(ReportKind kind);

// The fund account as it stands in a file name: ASCII letters, digits, '-' and '_' kept, every
// other character (a slash, a dot, a blank, a Chinese character) one '_'; "unknown" when empty.
std::string archiveAccountPart(TextView fundAccount);

// The file name (no folder) of a copy printed at localTime; attempt 1 is the plain name, attempt
// n > 1 has "-n" before ".pdf".
std::string archiveFileName(std::string_view kind, TextView fundAccount, const std::tm& localTime,
                            int attempt);

// The fund account the document prints: the certificate's field 10 as its last customer record
// gives it, the statement's field 42 from its first customer record; empty when there is none.
Text fundAccountOf(const DataLines& lines, ReportKind kind, char16_t delimiter, char16_t quote);

}  // namespace zedi
