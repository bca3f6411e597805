#pragma once
// Where a batch tells its documents: one result line each on standard output, or appended to
// the results file, whose lines reach the disk before their data files are deleted; the
// progress line and the totals beside them.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "office/DataFileLock.h"
#include "office/FileIdentity.h"
#include "office/ResultsJournal.h"
#include "runs/BatchProgress.h"

namespace zedi {

// One document, once its end is known.
struct ToldDocument {
    std::string line;  // its result line; empty for one done in an earlier run, not told again
    bool done = false;
    bool busy = false;
    bool dataFileKept = false;  // out, but its data file is still there
    // Neither done nor failed: its paper may be out, or may yet come out.
    std::optional<std::string> undecided;
    // Out, its data file to go once its line is on the disk (with a results file).
    bool deleteAfterSync = false;
    std::string dataPath;
    FileIdentity identity;
    std::optional<DataFileLock> lock;   // let go once the document is told
    std::atomic<bool>* told = nullptr;  // set once its line is written
    // Its line reaches the disk before tell returns (a mailed document's "sent").
    bool syncNow = false;
};

// Thread-safe: the batch's workers, its submitter and the job follower all tell documents.
class BatchResultLines {
public:
    // journal: the results file, or none for standard output.
    explicit BatchResultLines(ResultsJournal* journal);

    // From now on the progress line counts documents a second.
    void start();
    // Writes the document's line and counts it; listed: how many documents the list has so far.
    void tell(ToldDocument document, std::size_t listed);
    // After a stop: the lines rest gives for the documents not told yet (asked while no line
    // can be written), the last lines this batch writes; a document told later (one still
    // being made when the batch gave up waiting for it) is dropped, its data file kept. Gives
    // up rather than wait long for a writer stuck on the output.
    void tellTheRest(const std::function<std::vector<std::string>()>& rest);
    // Appends a line that tells no end (a message about to go to the mail server) and syncs it
    // before returning; no document is counted. Returns false when it could not be written: the
    // batch stops then, as on any line that cannot be written.
    bool seal(const std::string& line);
    // A passing state on the progress line.
    void status(const std::string& text);
    // At the end: every line written reaches the disk, then the data files waiting for it go.
    void commit();
    // The totals on standard error (always with a results file, else on a terminal only).
    void summary(std::size_t listed, bool stopped);

    bool progressShown() const { return progress_.shown(); }
    // A line could not be written: the batch stops as on a signal.
    bool failed() const { return failed_.load(); }
    // Why the lines could not be written, once one could not.
    const std::optional<std::string>& error() const { return error_; }
    // Every document told was done (or left to another run).
    bool allDone() const { return allDone_; }
    // Some document is out with its data file still there.
    bool anyDataFileKept() const { return anyDataFileKept_; }

private:
    // A document out whose line is written but not yet synced: its data file goes after the
    // sync.
    struct PendingDeletion {
        std::string path;
        FileIdentity identity;
        std::optional<DataFileLock> lock;
    };

    void write(const std::string& line);
    void journalLine(const std::string& line, std::optional<PendingDeletion> deletion,
                     bool syncNow = false);
    void commitLocked();
    void count(const ToldDocument& document);

    std::timed_mutex mutex_;
    ResultsJournal* journal_ = nullptr;
    bool closed_ = false;  // the rest was told: no more lines
    BatchProgress progress_;
    BatchTally tally_;
    std::chrono::steady_clock::time_point started_;
    std::vector<PendingDeletion> pending_;
    std::chrono::steady_clock::time_point lastSync_;
    std::optional<std::string> error_;
    std::atomic<bool> failed_{false};
    bool allDone_ = true;
    bool anyDataFileKept_ = false;
};

}  // namespace zedi
