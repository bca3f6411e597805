#pragma once
// The results file of a batch as its journal: every result line is appended there and reaches
// the disk before its data file is deleted, so a data file that is gone has its "done" line
// there after a crash, a power cut or a dead host, and a run started again with the same file
// goes on where the last one stopped.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "office/Message.h"

namespace zedi {

// The results file cannot be read, is not this program's or cannot be written.
// what() is its message in English.
class JournalError : public std::runtime_error {
public:
    explicit JournalError(Message message)
        : std::runtime_error(englishText(message)), message_(std::move(message)) {}

    const Message& message() const { return message_; }

private:
    Message message_;
};

// What a document's "done" line says of it.
struct JournalDone {
    std::string dataSha256;  // empty when the line has none
    std::uint64_t line = 0;  // the list line number, 0 when the line has none
};

struct JournalContents {
    // Documents with a "done" line, by their "data": a "done" line wins over any "failed" or
    // "busy" line of the same document, before it or after it.
    std::map<std::string, JournalDone> done;
    std::size_t resultLines = 0;
    // Lines cut short by a crash while they were written; they are ignored.
    std::size_t cutLines = 0;
    // The text does not end in a line break: the next line appended starts a line of its own.
    bool endsInsideLine = false;
};

// Reads a results file's text. Throws JournalError naming the first line that is neither a
// result line of this program nor the start of one cut short.
JournalContents readJournal(std::string_view text);

// A results file open for a batch: read once, then appended to.
class ResultsJournal {
public:
    // Opens (creating it when missing) and reads the file at path. Throws JournalError.
    explicit ResultsJournal(const std::string& path);
    ~ResultsJournal();
    ResultsJournal(const ResultsJournal&) = delete;
    ResultsJournal& operator=(const ResultsJournal&) = delete;

    const JournalContents& contents() const { return contents_; }

    // Appends whole lines (each ending in a line break) with one write. Throws JournalError.
    void append(std::string_view lines);
    // Every line appended so far is on the disk once this returns. Throws JournalError.
    void sync();

    // What the file holds now, read again: lines other runs appended since it was opened
    // included. Throws JournalError.
    JournalContents reread() const;

private:
    std::string path_;
    int fd_ = -1;
    JournalContents contents_;
};

}  // namespace zedi
