#pragma once
// A batch: the list of data files, the PDF each becomes, and the result line each gets.
#include <cstddef>
#include <cstdint>
#include <functional>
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
    // Its line number in the list, from 1.
    std::uint64_t lineNumber = 0;
};

// Which lines of the list a run takes, by the path each names (see office/Shard); every line
// when empty.
using ListLineFilter = std::function<bool(std::string_view path)>;

// One data file a line; blank lines are skipped. pdfDir empty: no PDFs (the batch prints). A
// line holding a NUL byte names no file: it is refused ("list line <n> holds a NUL byte"), never
// cut short at the NUL to name another.
// Only the lines keep takes are read; the check for PDFs of the same name looks at those only.
std::vector<BatchEntry> readBatchList(std::string_view text, const std::string& pdfDir,
                                      const ListLineFilter& keep = {});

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
    // Another run is working on the document: this one left it alone.
    bool busy = false;
    // With --results or --shard the line also tells the list line and the data's SHA-256, so
    // that the results of the shares of a list merge into one, in list order.
    bool keyed = false;
    std::uint64_t line = 0;
    std::string dataSha256 = std::string();  // empty: not read
};

// The text as a result line holds it: valid UTF-8 kept, every byte of an invalid sequence
// replaced by U+FFFD.
std::string validUtf8(std::string_view bytes);

// One JSON object on one line (ending in a line break); text that is not valid UTF-8 shows
// replacement characters. "earlier": true follows the status only for a document done earlier.
std::string resultLine(const BatchResult& result);

}  // namespace zedi
