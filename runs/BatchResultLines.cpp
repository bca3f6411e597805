#include "runs/BatchResultLines.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "office/DataFileRemoval.h"
#include "office/Message.h"
#include "office/TerminalText.h"

namespace zedi {

BatchResultLines::BatchResultLines(ResultsJournal* journal) : journal_(journal) {}

void BatchResultLines::start() {
    started_ = std::chrono::steady_clock::now();
}

void BatchResultLines::tell(ToldDocument document, std::size_t listed) {
    std::optional<PendingDeletion> deletion;
    if (document.deleteAfterSync) {
        deletion.emplace(PendingDeletion{std::move(document.dataPath), document.identity,
                                         std::move(document.lock)});
    }
    const std::lock_guard lock(mutex_);
    if (closed_) {
        return;  // given up on at a stop: its data file stays, and the rest is told
    }
    progress_.clearForResultLine();
    if (journal_) {
        journalLine(document.line, std::move(deletion), document.syncNow);
    } else {
        write(document.line);
    }
    if (document.told) {
        document.told->store(true);
    }
    document.lock.reset();  // the document is told: another run may have its data file
    count(document);
    progress_.counts(tally_, listed, started_);
}

void BatchResultLines::tellTheRest(const std::function<std::vector<std::string>()>& rest) {
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(200))) {
        return;
    }
    closed_ = true;
    const std::vector<std::string> lines = rest();
    progress_.clearForResultLine();
    for (const std::string& line : lines) {
        if (journal_) {
            journalLine(line, std::nullopt, false);
        } else {
            write(line);
        }
    }
    commitLocked();
}

bool BatchResultLines::seal(const std::string& line) {
    const std::lock_guard lock(mutex_);
    if (!journal_) {
        return true;
    }
    journalLine(line, std::nullopt, true);
    return !error_;
}

void BatchResultLines::status(const std::string& text) {
    if (!progress_.shown()) {
        return;
    }
    const std::lock_guard lock(mutex_);
    progress_.status(text);
}

void BatchResultLines::commit() {
    const std::lock_guard lock(mutex_);
    commitLocked();
}

void BatchResultLines::summary(std::size_t listed, bool stopped) {
    const std::lock_guard lock(mutex_);
    progress_.summary(tally_, listed, stopped);
}

// A result that does not reach the caller is as bad as a document that failed: the batch stops
// as on a signal, so that no more documents go unreported.
void BatchResultLines::write(const std::string& line) {
    if (!error_ && (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
                    std::fflush(stdout) != 0)) {
        error_ = systemErrorText(errno);
        failed_.store(true);
    }
}

// Appends the line to the results file and, at most every kSyncInterval or kSyncLines lines,
// syncs it and deletes the data files of the lines synced.
void BatchResultLines::journalLine(const std::string& line, std::optional<PendingDeletion> deletion,
                                   bool syncNow) {
    if (error_) {
        return;  // stopping: what is not synced keeps its data file
    }
    try {
        journal_->append(line);
    } catch (const JournalError& error) {
        error_ = error.what();
        failed_.store(true);
        pending_.clear();
        return;
    }
    if (deletion) {
        pending_.push_back(std::move(*deletion));
    }
    constexpr std::size_t kSyncLines = 64;
    constexpr auto kSyncInterval = std::chrono::milliseconds(20);
    const auto now = std::chrono::steady_clock::now();
    if (syncNow || pending_.size() >= kSyncLines || now - lastSync_ >= kSyncInterval) {
        commitLocked();
    }
}

// The lines written reach the disk, then their data files go.
void BatchResultLines::commitLocked() {
    lastSync_ = std::chrono::steady_clock::now();
    if (!journal_ || error_) {
        pending_.clear();
        return;
    }
    try {
        journal_->sync();
    } catch (const JournalError& error) {
        error_ = error.what();
        failed_.store(true);
        pending_.clear();
        return;
    }
    for (PendingDeletion& deletion : pending_) {
        if (const std::optional<std::string> kept =
                deleteDataFile(deletion.path, deletion.identity)) {
            std::fprintf(stderr, "%s: %s\n",
                         QCoreApplication::applicationName().toUtf8().constData(),
                         escapedControls(*kept).c_str());
            anyDataFileKept_ = true;
        }
    }
    pending_.clear();
}

void BatchResultLines::count(const ToldDocument& document) {
    allDone_ = allDone_ && (document.done || document.busy);
    anyDataFileKept_ = anyDataFileKept_ || document.dataFileKept;
    ++tally_.written;
    if (document.line.empty()) {
        ++tally_.earlier;
    } else if (document.done) {
        ++tally_.done;
    } else if (document.busy) {
        ++tally_.busy;
    } else if (!document.undecided) {
        ++tally_.failed;
    } else {
        ++tally_.undecided[*document.undecided];
    }
}

}  // namespace zedi
