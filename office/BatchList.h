#pragma once
// A batch's list: the data files it names and the PDF each becomes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zedi {

struct BatchEntry {
    std::string path;  // the line, trimmed as the classic path argument is
    // DIR/<file name less its last extension>.pdf, with a PDF folder.
    std::string pdfPath;
    // The earlier entry whose PDF has the same name: this one is refused, never written over it.
    std::optional<std::size_t> sameOutputAs;
    // Why the line is refused before anything is read (it names no file that can be had, or a
    // PDF an earlier line's document takes). The reason names the earlier line's path itself: a
    // long list does not keep the entries of documents long done.
    std::optional<std::string> refusal;
    // Its line number in the list, from 1.
    std::uint64_t lineNumber = 0;
    // A printed batch looked at the file when the line was read, and it was there: gone by the
    // time its turn comes, another run over the same list has taken it.
    bool seenWhenListed = false;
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

// Reads a list a line at a time, as its lines arrive: each line is an entry at once, checked
// against the lines before it as readBatchList checks a whole list (and, with sameFileCheck, as
// refuseSameDataFiles does).
class BatchListReader {
public:
    BatchListReader(std::string pdfDir, ListLineFilter keep, bool sameFileCheck);

    // The entry of the next line (given without its line break), or nothing for a blank line or
    // one keep does not take. An entry returned is the next one of the list: its index is the
    // number of entries returned before it.
    std::optional<BatchEntry> line(std::string_view line);

private:
    struct Listed {
        std::size_t index;
        std::string path;
    };

    std::optional<std::string> sameFileRefusal(BatchEntry& entry);

    std::string pdfDir_;
    ListLineFilter keep_;
    bool sameFileCheck_ = false;
    std::uint64_t lineNumber_ = 0;
    std::size_t entries_ = 0;
    std::map<std::string, Listed> firstWithPdf_;
    std::map<std::pair<std::uint64_t, std::uint64_t>, Listed> firstOfFile_;
};

// For a printed batch: an entry naming the same file (device and inode) as an earlier one, under
// whatever spelling, is refused ("data file <path> is already listed as <earlier>"): the paper
// would come out twice.
void refuseSameDataFiles(std::vector<BatchEntry>& entries);

// The PDF a data file becomes in folder dir.
std::string pdfPathFor(const std::string& dataPath, const std::string& dir);

}  // namespace zedi
