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
    // Why the line is refused before anything is read (it names no file that can be had).
    std::optional<std::string> refusal;
};

// One data file a line; blank lines are skipped. pdfDir empty: no PDFs (the batch prints). A
// line holding a NUL byte names no file: it is refused ("list line <n> holds a NUL byte"), never
// cut short at the NUL to name another.
std::vector<BatchEntry> readBatchList(std::string_view text, const std::string& pdfDir);

// For a printed batch: an entry naming the same file (device and inode) as an earlier one, under
// whatever spelling, is refused ("data file <path> is already listed as <earlier>"): the paper
// would come out twice.
void refuseSameDataFiles(std::vector<BatchEntry>& entries);

// The PDF a data file becomes in folder dir.
std::string pdfPathFor(const std::string& dataPath, const std::string& dir);

struct BatchResult {
    std::string data;
    bool done = false;
    int pages = 0;
    std::optional<std::string> output;    // the PDF or the destination
    std::optional<int> job;               // the spooler's job id
    std::optional<std::string> error;     // the message, without the program's name
    std::optional<std::string> jobState;  // where the job was followed: its state at the end
    // Not done and yet perhaps printed, said instead of "failed": "unknown" (the spooler could
    // not tell how its job ended), "at spooler" (left there at a stop, it may still print).
    std::optional<std::string> undecided;
    // With an archive folder: the line names the copy (null when the document has none).
    bool archiveAsked = false;
    std::optional<std::string> archive = std::nullopt;
    // Done by an earlier run: its PDF was there already, made from the same data.
    bool earlier = false;
};

// One JSON object on one line (ending in a line break); text that is not valid UTF-8 shows
// replacement characters. "earlier": true follows the status only for a document done earlier.
std::string resultLine(const BatchResult& result);

}  // namespace zedi
