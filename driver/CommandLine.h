#pragma once
// What the calling system puts on the command line, and what control lines 0 and 1 select.
#include <string>
#include <string_view>
#include <vector>

#include "driver/DataLines.h"
#include "driver/ReportKind.h"
#include "driver/Text.h"

namespace zedi {

struct JobArguments {
    std::string path;           // argument 1, trimmed (bytes as they arrived)
    char16_t delimiter = u',';  // 16th byte of argument 2
    char16_t quote = u'"';      // 15th byte of argument 3; "@" stands for the double quote
};

// args are argv[1..] as bytes; missing arguments read as empty.
JobArguments readJobArguments(const std::vector<std::string>& args);

std::string trimArgument(std::string_view arg);
char16_t delimiterFromCarrier(std::string_view carrier);
char16_t quoteFromCarrier(std::string_view carrier);

enum class OutputMode { Print, Preview };

// Control line 0, trimmed, "1": statement; anything else (missing too): certificate.
ReportKind reportKindOf(const DataLines& lines);
// Control line 1, trimmed, "1": preview; anything else: direct print.
OutputMode outputModeOf(const DataLines& lines);

}  // namespace zedi
