#pragma once
// A batch: the list of data files, the PDF each becomes, and the result line each gets.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zedi {

struct BatchEntry {
    std::string path;  // the line, trimmed as the classic path argument is
    // DIR/<file name less its last extension>.pdf, with a PDF folder.
    std::string pdfPath;
    // The earlier entry whose PDF has the same name: this one is refused, never written over it.
    std::optional<std::size_t> sameOutputAs;
};

// One data file a line; blank lines are skipped. pdfDir empty: no PDFs (the batch prints).
std::vector<BatchEntry> readBatchList(std::string_view text, const std::string& pdfDir);

// The PDF a data file becomes in folder dir.
std::string pdfPathFor(const std::string& dataPath, const std::string& dir);

struct BatchResult {
    std::string data;
    bool done = false;
    int pages = 0;
    std::optional<std::string> output;  // the PDF or the destination
    std::optional<int> job;             // the spooler's job id
    std::optional<std::string> error;   // the message, without the program's name
    // With an archive folder: the line names the copy (null when the document has none).
    bool archiveAsked = false;
    std::optional<std::string> archive = std::nullopt;
};

// One JSON object on one line (ending in a line break); text that is not valid UTF-8 shows
// replacement characters.
std::string resultLine(const BatchResult& result);

}  // namespace zedi
