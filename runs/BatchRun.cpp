#include "runs/BatchRun.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointF>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "driver/CommandLine.h"
#include "office/ArchiveName.h"
#include "office/BatchList.h"
#include "office/DataFileLock.h"
#include "office/DataFileRemoval.h"
#include "office/ExitStatus.h"
#include "office/FileIdentity.h"
#include "office/PrintPlan.h"
#include "office/QueuedJobs.h"
#include "office/ResultsJournal.h"
#include "office/Settings.h"
#include "office/Shard.h"
#include "office/StopSignals.h"
#include "office/WholeFile.h"
#include "reportkit/OutputError.h"
#include "reportkit/qt/PageBackground.h"
#include "reportkit/qt/PdfOutput.h"
#include "runs/ArchiveCopy.h"
#include "runs/EarlierOutput.h"
#include "runs/LoadedDocument.h"
#include "runs/PlannedDestination.h"
#include "runs/UnnamedFile.h"
#include "spooler/Spooler.h"
#include "spooler/SpoolerFeed.h"

namespace zedi {

namespace {

// The PDFs of --pdf-dir hold customers' personal data: for the owner alone.
constexpr unsigned kPersonalDataMode = 0600;

// Whether two descriptors are the same terminal, where the lines written to one run into those
// written to the other.
bool sameTerminal(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::isatty(a) == 1 && ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 &&
           first.st_rdev == second.st_rdev;
}

QString localPath(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Where one kind of document goes when the batch prints, found once before any rendering: the
// offsets are drawn into the pages.
struct KindTarget {
    std::optional<std::string> destination;  // the real name
    std::optional<std::string> inputSlot;
    double offsetXMm = 0;
    double offsetYMm = 0;
    std::optional<std::string> error;  // why documents of this kind cannot be printed
};

KindTarget kindTarget(const PrintPlan& plan) {
    KindTarget target;
    std::unique_ptr<spooler::Destination> found;
    try {
        found = findPlannedDestination(plan);
    } catch (const std::exception& error) {
        target.error = error.what();
        return target;
    }
    const DestinationPlan at = plan.at(found->name());
    target.destination = at.destination;
    target.inputSlot = at.tray;
    target.offsetXMm = at.offsetXMm;
    target.offsetYMm = at.offsetYMm;
    // Told before any document, once a kind: every job of the kind goes with that tray.
    if (const std::optional<std::string> warning = trayWarning(*found, at)) {
        std::fprintf(stderr, "%s: warning: %s\n",
                     QCoreApplication::applicationName().toUtf8().constData(), warning->c_str());
    }
    return target;
}

// The picture of one kind's blank form, with --with-background; loaded once.
struct KindBackground {
    std::optional<rk::qt::PageBackground> picture;
    std::optional<std::string> error;
};

KindBackground kindBackground(const DocumentSettings& document, const char* kind) {
    KindBackground background;
    if (!document.background) {
        background.error = std::string("no background picture is set for the ") + kind;
        return background;
    }
    try {
        background.picture = rk::qt::PageBackground::load(localPath(*document.background));
    } catch (const std::exception& error) {
        background.error = error.what();
    }
    return background;
}

// One document's way through the batch.
struct Slot {
    BatchResult result;
    std::unique_ptr<rk::qt::UnnamedFile> rendered;  // printing: the pages waiting for the spooler
    FileIdentity identity;
    bool statement = false;
    std::string title;      // the job name: the report's title
    bool finished = false;  // rendered (or failed); printing: ready for the spooler
    std::optional<PendingArchiveCopy> archive;  // named once the spooler has the pages
    std::optional<DataFileLock> lock;           // held until its data file is gone
    // Done in an earlier run, as its results file tells: counted, not told again.
    bool skipped = false;
    // With a results file the data file goes only once its line is on the disk.
    bool deleteAfterSync = false;
    // It failed for a reason outside its data (spooler, folder, memory).
    bool outsideFault = false;
};

// A document out whose line is written but not yet synced: its data file goes after the sync.
struct PendingDeletion {
    std::string path;
    FileIdentity identity;
    std::optional<DataFileLock> lock;
};

class Batch {
public:
    Batch(const ProgramOptions& options, Settings settings, std::vector<BatchEntry> entries,
          ResultsJournal* journal, bool keyed)
        : options_(options),
          settings_(std::move(settings)),
          entries_(std::move(entries)),
          slots_(entries_.size()),
          journal_(journal),
          keyed_(keyed) {
        const std::string delimiterCarrier =
            options.jobArguments.size() > 0 ? options.jobArguments[0] : std::string();
        const std::string quoteCarrier =
            options.jobArguments.size() > 1 ? options.jobArguments[1] : std::string();
        delimiter_ = delimiterCarrier.empty() ? u',' : delimiterFromCarrier(delimiterCarrier);
        quote_ = quoteFromCarrier(quoteCarrier);
        progress_ = ::isatty(STDERR_FILENO) == 1;
        progressSharesResults_ = progress_ && sameTerminal(STDOUT_FILENO, STDERR_FILENO);
    }

    bool printing() const { return !options_.pdfDir; }

    // Returns whether every document was done.
    bool run() {
        if (printing()) {
            certificateTarget_ = kindTarget(PrintPlan(options_, settings_, "certificate"));
            statementTarget_ = kindTarget(PrintPlan(options_, settings_, "statement"));
            openArchive();
        } else if (options_.withBackground) {
            certificateBackground_ = kindBackground(settings_.certificate, "certificate");
            statementBackground_ = kindBackground(settings_.statement, "statement");
        }
        if (printing()) {
            waitSeconds_ = PrintPlan(options_, settings_, "certificate").waitSeconds();
            feed_.emplace(
                spooler::SpoolerFeed::Rules{maxQueuedJobs(settings_), waitSeconds_},
                [this] { return stopping(); },
                [this](const std::string& text) { showStatus(text); });
        }
        started_ = std::chrono::steady_clock::now();
        const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t workers = std::min<std::size_t>(
            options_.jobs > 0 ? static_cast<std::size_t>(options_.jobs) : processors,
            std::max<std::size_t>(1, entries_.size()));
        std::vector<std::thread> threads;
        // Rendered documents wait for the spooler in memory: only a few ahead of it.
        renderAhead_ = 2 * workers;
        for (std::size_t i = 0; i < workers; ++i) {
            threads.emplace_back([this] { work(); });
        }
        if (printing()) {
            submitInListOrder();
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        if (feed_) {
            feed_->finish();
            if (stopping()) {
                // What is still followed stays at the spooler and may print: each gets its line,
                // so that a rerun can tell them from the documents never sent.
                feed_->leaveToTheSpooler();
            }
            feed_.reset();
        }
        {
            const std::lock_guard lock(outputMutex_);
            commitResults();
        }
        if (progress_ || keyed_) {
            sayProgressSummary();
        }
        return allDone_;
    }

private:
    void work() {
        for (;;) {
            // A document once taken is worked on to its end: the printing side waits for every
            // one taken, and only for those.
            if (stopping() || !mayRenderAnother()) {
                return;
            }
            const std::size_t index = next_.fetch_add(1);
            if (index >= entries_.size()) {
                return;
            }
            Slot& slot = slots_[index];
            process(index, slot);
            {
                const std::lock_guard lock(mutex_);
                slot.finished = true;
            }
            ready_.notify_all();
            if (!printing()) {
                finish(slot);
            }
        }
    }

    void process(std::size_t index, Slot& slot) {
        const BatchEntry& entry = entries_[index];
        slot.result.data = entry.path;
        slot.result.archiveAsked = printing() && (archive_ || archiveError_);
        slot.result.keyed = keyed_;
        slot.result.line = entry.lineNumber;
        try {
            if (entry.refusal) {
                throw std::runtime_error(*entry.refusal);
            }
            if (entry.sameOutputAs) {
                throw std::runtime_error("PDF file " + entry.pdfPath +
                                         " is already the output of " +
                                         entries_[*entry.sameOutputAs].path);
            }
            const JournalDone* doneEarlier = journalDone(entry);
            if (doneEarlier && ::access(entry.path.c_str(), F_OK) != 0 && errno == ENOENT) {
                slot.skipped = true;
                slot.result.done = true;
                return;
            }
            slot.lock.emplace(entry.path);
            if (slot.lock->state() == DataFileLock::State::Busy) {
                slot.result.busy = true;
                slot.result.error = "the data file is being printed by another run";
                return;
            }
            if (slot.lock->state() == DataFileLock::State::Gone && doneSinceGone(entry, slot)) {
                return;
            }
            LoadedDocument document(entry.path, delimiter_, quote_);
            slot.identity = document.identity();
            slot.result.dataSha256 = document.dataSha256();
            if (doneEarlier && doneEarlier->dataSha256 == document.dataSha256()) {
                // Out in an earlier run that ended before its data file went.
                slot.skipped = true;
                slot.result.done = true;
                slot.result.error = deleteDataFile(entry.path, slot.identity);
                slot.skipped = !slot.result.error;
                slot.result.earlier = true;
                return;
            }
            const bool statement = document.kind() == ReportKind::Statement;
            slot.statement = statement;
            slot.title = QString::fromStdU16String(document.report().title).toStdString();
            if (printing()) {
                const KindTarget& target = statement ? statementTarget_ : certificateTarget_;
                if (target.error) {
                    slot.outsideFault = true;
                    throw std::runtime_error(*target.error);
                }
                renderArchiveCopy(slot, document);
                slot.rendered = std::make_unique<rk::qt::UnnamedFile>();
                slot.result.pages =
                    rk::qt::writePdf(document.report(), slot.rendered->file(), {}, {},
                                     QPointF(target.offsetXMm, target.offsetYMm))
                        .pages;
                return;
            }
            const rk::qt::PageBackground* picture = nullptr;
            if (options_.withBackground) {
                const KindBackground& background =
                    statement ? statementBackground_ : certificateBackground_;
                if (background.error) {
                    throw std::runtime_error(*background.error);
                }
                picture = &*background.picture;
            }
            // On disk, whole, before its data file goes; never over another document. A PDF
            // already under the name made from the same bytes is this document's, out before a
            // kill kept its data file: done earlier.
            slot.result.output = entry.pdfPath;
            document.report().properties.emplace_back(kDataSha256Property, document.dataSha256());
            const auto earlier = [&] {
                return madeFromSameData(entry.pdfPath, document.dataSha256());
            };
            // Looked for first, so that a rerun does not render what is out already; and again
            // when the name is taken while this one is rendered.
            slot.result.earlier = ::access(entry.pdfPath.c_str(), F_OK) == 0 && earlier();
            if (!slot.result.earlier) {
                try {
                    slot.result.pages = rk::qt::writePdf(document.report(), entry.pdfPath,
                                                         rk::qt::ExistingFile::Refuse, {}, picture,
                                                         kPersonalDataMode)
                                            .pages;
                } catch (const rk::OutputExists&) {
                    if (!earlier()) {
                        throw;
                    }
                    slot.result.earlier = true;
                }
            }
            slot.result.done = true;
            slot.result.error = removeDataFile(entry, slot);
        } catch (const std::bad_alloc&) {
            slot.outsideFault = true;
            slot.result.error = "Out of memory";
        } catch (const std::exception& error) {
            slot.result.error = error.what();
        }
    }

    // The spooler gets the jobs in the order of the list, however the rendering is spread.
    void submitInListOrder() {
        for (std::size_t index = 0; index < slots_.size(); ++index) {
            Slot& slot = slots_[index];
            {
                std::unique_lock lock(mutex_);
                while (!slot.finished) {
                    ready_.wait_for(lock, std::chrono::milliseconds(50));
                    if (!slot.finished && stopping() && index >= next_.load()) {
                        return;
                    }
                }
            }
            if (stopping()) {
                return;  // rendered but not yet sent: its data file stays
            }
            bool told = false;
            if (!slot.result.error && slot.rendered) {
                if (!submit(index, slot, told)) {
                    return;  // stopped while the spooler was waited for: its data file stays
                }
            }
            if (!told) {
                slot.rendered.reset();
            }
            {
                const std::lock_guard lock(mutex_);
                submitted_ = index + 1;
            }
            ready_.notify_all();
            if (!told) {
                finish(slot);
            }
        }
    }

    // Waits while the rendering is renderAhead_ documents ahead of the spooler; false at a stop.
    bool mayRenderAnother() {
        if (!printing()) {
            return true;
        }
        std::unique_lock lock(mutex_);
        while (next_.load() >= submitted_ + renderAhead_) {
            if (stopSignalNumber() != 0) {
                return false;
            }
            ready_.wait_for(lock, std::chrono::milliseconds(50));
        }
        return true;
    }

    void showStatus(const std::string& text) {
        if (!progress_) {
            return;
        }
        const std::lock_guard lock(outputMutex_);
        clearProgress();
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }

    // False when stopped on the way: the document is then neither done nor failed. told: its
    // result line is left to the job's follower.
    bool submit(std::size_t index, Slot& slot, bool& told) {
        const BatchEntry& entry = entries_[index];
        const KindTarget& target = slot.statement ? statementTarget_ : certificateTarget_;
        try {
            if (slot.result.pages == 0) {
                // Nothing to print: no job, no blank sheet.
                slot.result.done = true;
            } else {
                if (slot.archive) {
                    slot.archive->stage(*archive_);
                }
                const int job = feed_->submit(*target.destination, slot.rendered->descriptor(),
                                              slot.title, target.inputSlot);
                slot.rendered.reset();  // taken whole by the spooler
                slot.result.job = job;
                slot.result.output = *target.destination;
                if (waitSeconds_ > 0) {
                    told = true;
                    feed_->follow(*target.destination, job,
                                  [this, &slot, &entry](const spooler::JobOutcome& outcome) {
                                      jobEnded(entry, slot, outcome);
                                  });
                    return true;
                }
                if (slot.archive) {
                    slot.result.archive = slot.archive->name();
                }
                slot.result.done = true;
            }
            slot.result.error = removeDataFile(entry, slot);
        } catch (const spooler::FeedStopped&) {
            return false;
        } catch (const spooler::SpoolerError& error) {
            if (error.code() == spooler::ErrorCode::Stopped || stopSignalNumber() != 0) {
                return false;
            }
            slot.result.error = error.what();
        } catch (const std::exception& error) {
            if (stopSignalNumber() != 0) {
                return false;
            }
            slot.outsideFault = true;  // the spooler refused or could not be had
            slot.result.error = error.what();
        }
        return true;
    }

    // A followed job has ended (on the follower's thread).
    void jobEnded(const BatchEntry& entry, Slot& slot, const spooler::JobOutcome& outcome) {
        if (!outcome.state.empty()) {
            slot.result.jobState = outcome.state;
        }
        if (outcome.end == spooler::JobOutcome::End::Completed) {
            // The archive copy takes its name only once the paper is out.
            try {
                if (slot.archive) {
                    slot.result.archive = slot.archive->name();
                }
                slot.result.done = true;
                slot.result.error = removeDataFile(entry, slot);
            } catch (const std::exception& error) {
                slot.result.error = error.what();
            }
        } else if (outcome.end == spooler::JobOutcome::End::Unknown) {
            slot.result.undecided = "unknown";
            slot.result.error = outcome.text();
        } else if (outcome.end == spooler::JobOutcome::End::Left) {
            slot.result.undecided = "at spooler";
        } else {
            slot.result.error = outcome.text();
        }
        finish(slot);
    }

    void finish(Slot& slot) {
        const bool skipped = slot.skipped;
        const std::string line = skipped ? std::string() : resultLine(slot.result);
        const bool done = slot.result.done;
        const bool busy = slot.result.busy;
        const bool dataFileKept = done && slot.result.error;
        std::optional<PendingDeletion> deletion;
        if (slot.deleteAfterSync) {
            deletion.emplace(
                PendingDeletion{slot.result.data, slot.identity, std::move(slot.lock)});
        }
        outsideFault_.store(outsideFault_.load() || slot.outsideFault);
        // Neither done nor failed: its paper may be out, or may yet come out.
        const std::optional<std::string> undecided = done ? std::nullopt : slot.result.undecided;
        // Told once it is written: a long batch keeps no more than it works on.
        slot.result = {};
        slot.title.clear();
        slot.rendered.reset();
        slot.archive.reset();
        const std::lock_guard lock(outputMutex_);
        if (progressSharesResults_) {
            clearProgress();  // the result line starts at the left, on a line of its own
        }
        if (journal_) {
            journalLine(line, std::move(deletion));
        } else if (!resultsError_ &&
                   (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
                    std::fflush(stdout) != 0)) {
            // A result that does not reach the caller is as bad as a document that failed: the
            // batch stops as on a signal, so that no more documents go unreported.
            resultsError_ = std::strerror(errno);
            resultsFailed_.store(true);
        }
        slot.lock.reset();  // the document is told: another run may have its data file
        allDone_ = allDone_ && (done || busy);
        anyDataFileKept_ = anyDataFileKept_ || dataFileKept;
        ++written_;
        if (skipped) {
            ++earlier_;
        } else if (done) {
            ++done_;
        } else if (busy) {
            ++busy_;
        } else if (!undecided) {
            ++failed_;
        } else {
            ++undecided_[*undecided];
        }
        if (progress_) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
            clearProgress();
            std::fprintf(stderr, "%zu / %zu: done %zu, failed %zu  %.0f documents/s", written_,
                         entries_.size(), done_, failed_,
                         seconds > 0 ? static_cast<double>(written_) / seconds : 0.0);
            std::fflush(stderr);
        }
    }

    // With an archive folder every document is copied there; one that cannot be used fails
    // every document before anything is printed.
    void openArchive() {
        try {
            archive_ = openArchiveFolder(options_, settings_);
        } catch (const std::exception& error) {
            archiveError_ = error.what();
        }
    }

    void renderArchiveCopy(Slot& slot, LoadedDocument& document) {
        if (archiveError_) {
            slot.outsideFault = true;
            throw std::runtime_error(*archiveError_);
        }
        if (archive_) {
            slot.archive.emplace(
                document.report(), document.kind(),
                fundAccountOf(document.lines(), document.kind(), delimiter_, quote_));
        }
    }

    // A done document's data file goes now without a results file, after the sync of its line
    // with one.
    std::optional<std::string> removeDataFile(const BatchEntry& entry, Slot& slot) {
        if (journal_) {
            slot.deleteAfterSync = true;
            return std::nullopt;
        }
        return deleteDataFile(entry.path, slot.identity);
    }

    // The results file's "done" line of the entry's document, when it has one.
    const JournalDone* journalDone(const BatchEntry& entry) const {
        if (!journal_) {
            return nullptr;
        }
        const auto found = journal_->contents().done.find(validUtf8(entry.path));
        return found == journal_->contents().done.end() ? nullptr : &found->second;
    }

    // The data file went after this run started: another run on the same list did the
    // document, as the results file they share or the PDF made from it tells.
    bool doneSinceGone(const BatchEntry& entry, Slot& slot) {
        if (journal_) {
            try {
                if (journal_->reread().done.contains(validUtf8(entry.path))) {
                    slot.skipped = true;
                    slot.result.done = true;
                    return true;
                }
            } catch (const JournalError&) {
                // told when the next line cannot be written
            }
        }
        if (!printing()) {
            if (std::optional<std::string> digest = recordedDataSha256(entry.pdfPath)) {
                slot.result.done = true;
                slot.result.earlier = true;
                slot.result.output = entry.pdfPath;
                slot.result.dataSha256 = std::move(*digest);
                return true;
            }
        }
        return false;
    }

    // Under outputMutex_: appends the line to the results file and, at most every
    // kSyncInterval or kSyncLines lines, syncs it and deletes the data files of the lines synced.
    void journalLine(const std::string& line, std::optional<PendingDeletion> deletion) {
        if (resultsError_) {
            return;  // stopping: what is not synced keeps its data file
        }
        try {
            journal_->append(line);
        } catch (const JournalError& error) {
            resultsError_ = error.what();
            resultsFailed_.store(true);
            pending_.clear();
            return;
        }
        if (deletion) {
            pending_.push_back(std::move(*deletion));
        }
        constexpr std::size_t kSyncLines = 64;
        constexpr auto kSyncInterval = std::chrono::milliseconds(20);
        const auto now = std::chrono::steady_clock::now();
        if (pending_.size() >= kSyncLines || now - lastSync_ >= kSyncInterval) {
            commitResults();
        }
    }

    // Under outputMutex_: the lines written reach the disk, then their data files go.
    void commitResults() {
        lastSync_ = std::chrono::steady_clock::now();
        if (!journal_ || resultsError_) {
            pending_.clear();
            return;
        }
        try {
            journal_->sync();
        } catch (const JournalError& error) {
            resultsError_ = error.what();
            resultsFailed_.store(true);
            pending_.clear();
            return;
        }
        for (PendingDeletion& deletion : pending_) {
            if (const std::optional<std::string> kept =
                    deleteDataFile(deletion.path, deletion.identity)) {
                std::fprintf(stderr, "%s: %s\n",
                             QCoreApplication::applicationName().toUtf8().constData(),
                             kept->c_str());
                anyDataFileKept_ = true;
            }
        }
        pending_.clear();
    }

public:
    // A document failed for a reason outside its data.
    bool outsideFault() const { return outsideFault_.load(); }

    // Why the result lines could not be written, when one could not.
    const std::optional<std::string>& resultsError() const { return resultsError_; }
    // Some document is out with its data file still there.
    bool anyDataFileKept() const { return anyDataFileKept_; }

private:
    bool stopping() const { return stopSignalNumber() != 0 || resultsFailed_.load(); }

    static void clearProgress() { std::fputs("\r\033[K", stderr); }

    // The progress line gives way to what the batch came to; after an interrupt it says how many
    // documents were never started (their data files are all still there).
    void sayProgressSummary() {
        const std::lock_guard lock(outputMutex_);
        if (progress_) {
            clearProgress();
        }
        std::fprintf(stderr, "done %zu, failed %zu", done_, failed_);
        if (busy_ > 0) {
            std::fprintf(stderr, ", busy %zu", busy_);
        }
        if (earlier_ > 0) {
            std::fprintf(stderr, ", earlier %zu", earlier_);
        }
        for (const auto& [status, count] : undecided_) {
            std::fprintf(stderr, ", %s %zu", status.c_str(), count);
        }
        if (stopSignalNumber() != 0) {
            std::fprintf(stderr, ", not started %zu", entries_.size() - written_);
        }
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }

    const ProgramOptions& options_;
    Settings settings_;
    std::optional<ArchiveFolder> archive_;
    std::optional<std::string> archiveError_;
    std::vector<BatchEntry> entries_;
    std::vector<Slot> slots_;
    char16_t delimiter_ = u',';
    char16_t quote_ = u'"';
    bool progress_ = false;
    bool progressSharesResults_ = false;  // the results go to the terminal the progress is on
    KindTarget certificateTarget_, statementTarget_;
    int waitSeconds_ = 0;  // how long each printed document's job is followed
    KindBackground certificateBackground_, statementBackground_;
    std::optional<spooler::SpoolerFeed> feed_;
    std::atomic<std::size_t> next_{0};
    std::size_t submitted_ = 0;    // documents handed to the spooler (or failed before it)
    std::size_t renderAhead_ = 2;  // rendered documents waiting for the spooler, at most
    std::mutex mutex_;
    std::condition_variable ready_;
    std::mutex outputMutex_;
    std::size_t written_ = 0;
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
    std::map<std::string, std::size_t> undecided_;  // by status ("unknown", "at spooler")
    bool allDone_ = true;
    bool anyDataFileKept_ = false;
    std::optional<std::string> resultsError_;
    std::atomic<bool> resultsFailed_{false};
    std::chrono::steady_clock::time_point started_;
    ResultsJournal* journal_ = nullptr;
    bool keyed_ = false;
    std::vector<PendingDeletion> pending_;  // under outputMutex_
    std::chrono::steady_clock::time_point lastSync_;
    std::size_t busy_ = 0;
    std::size_t earlier_ = 0;
    std::atomic<bool> outsideFault_{false};
};

// Every document of a batch allocates and frees the same buffers again (its pages, its font
// program, the file). Left to the default, the heap hands the freed top back to the system and
// its pages fault in anew on every document (a fifth of a certificate's time); kept, they are
// reused.
void keepLargeBuffersInTheHeap() {
    constexpr int kMiB = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, 64 * kMiB);
    mallopt(M_TRIM_THRESHOLD, 256 * kMiB);
    mallopt(M_TOP_PAD, 64 * kMiB);
}

void say(const QString& programName, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName.toUtf8().constData(), message.c_str());
}

}  // namespace

int runBatch(const ProgramOptions& options, const QString& programName) {
    // With --results or --shard the batch runs under a scheduler that retries a share: a run
    // that could not go on says so with its own status, apart from documents that failed.
    const bool keyed = options.resultsPath || options.shardText;
    const int cannotGoOn = keyed ? kExitCannotGoOn : kExitJobFailed;
    std::optional<Shard> shard;
    if (options.shardText) {
        const ShardChoice choice =
            parseShard(*options.shardText, [](const char* name) -> std::optional<std::string> {
                const char* value = std::getenv(name);
                return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
            });
        if (!choice.shard) {
            std::fprintf(stderr, "%s: %s\nTry 'ZediRararCY --help'.\n",
                         programName.toUtf8().constData(), choice.error.c_str());
            return kExitUsage;
        }
        shard = choice.shard;
    }
    Settings settings;
    try {
        settings = loadSettings(options.configPath, processEnvironment());
    } catch (const std::exception& error) {
        say(programName, error.what());
        return kExitJobFailed;
    }
    // Read and checked before any document is touched.
    std::optional<ResultsJournal> journal;
    if (options.resultsPath) {
        try {
            journal.emplace(*options.resultsPath);
            if (!journal->contents().done.empty()) {
                journal->sync();  // what this run skips is on the disk, whoever wrote it
            }
        } catch (const JournalError& error) {
            say(programName, error.what());
            return cannotGoOn;
        }
        if (const std::size_t cut = journal->contents().cutLines; cut > 0) {
            say(programName, "the results file " + *options.resultsPath + ": " +
                                 std::to_string(cut) + (cut == 1 ? " line was" : " lines were") +
                                 " cut short when an earlier run ended; ignored");
        }
    }
    // A list may be a pipe; standard input is held to the same size as a file.
    constexpr std::size_t kLargestList = std::size_t{1} << 30;
    const bool fromInput = *options.batchList == "-";
    WholeFile list = fromInput
                         ? readWholeStream(STDIN_FILENO, kLargestList)
                         : readWholeFile(*options.batchList, kLargestList, FileKinds::AnyReadable);
    if (!list.ok()) {
        say(programName, (fromInput ? std::string("cannot read the list from standard input")
                                    : "cannot read the list " + *options.batchList) +
                             ": " +
                             (list.tooLarge ? "larger than 1 GiB" : std::strerror(list.error)));
        return cannotGoOn;
    }
    if (options.pdfDir) {
        std::error_code error;
        std::filesystem::create_directories(*options.pdfDir, error);
        if (error || !std::filesystem::is_directory(*options.pdfDir)) {
            say(programName, "cannot make the folder " + *options.pdfDir + ": " +
                                 (error ? error.message() : std::string("not a folder")));
            return cannotGoOn;
        }
    }

    keepLargeBuffersInTheHeap();

    // A request to a spooler that does not answer ends at once on a stop.
    onStopSignal(spooler::interruptRequests);
    spooler::setStopCheck([] { return stopSignalNumber() != 0; });

    ListLineFilter inShare;
    if (shard) {
        inShare = [share = *shard](std::string_view path) { return inShard(path, share); };
    }
    std::vector<BatchEntry> entries =
        readBatchList(list.bytes, options.pdfDir.value_or(std::string()), inShare);
    list = {};
    if (!options.pdfDir) {
        refuseSameDataFiles(entries);
    }
    Batch batch(options, std::move(settings), std::move(entries), journal ? &*journal : nullptr,
                keyed);
    const bool allDone = batch.run();
    if (const int number = stopSignalNumber(); number != 0) {
        return 128 + number;
    }
    if (batch.resultsError()) {
        say(programName,
            journal ? *batch.resultsError() : "cannot write the results: " + *batch.resultsError());
        return cannotGoOn;
    }
    if (keyed && batch.outsideFault()) {
        return kExitCannotGoOn;
    }
    if (!allDone) {
        return kExitJobFailed;
    }
    return batch.anyDataFileKept() ? kExitDataFileKept : kExitDone;
}

}  // namespace zedi
