#include "runs/BatchRun.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointF>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "driver/CommandLine.h"
#include "driver/LoadedDocument.h"
#include "office/BatchList.h"
#include "office/DataFileLock.h"
#include "office/DataFileRemoval.h"
#include "office/DocumentKey.h"
#include "office/ExitStatus.h"
#include "office/Message.h"
#include "office/PrintPlan.h"
#include "office/QueuedJobs.h"
#include "office/ResultLine.h"
#include "office/ResultsJournal.h"
#include "office/Settings.h"
#include "office/Shard.h"
#include "office/StopSignals.h"
#include "office/TerminalText.h"
#include "office/WholeFile.h"
#include "reportkit/OutputError.h"
#include "reportkit/qt/PageBackground.h"
#include "reportkit/qt/PdfOutput.h"
#include "reports/DocumentKinds.h"
#include "runs/ArchiveCopy.h"
#include "runs/BatchDocument.h"
#include "runs/BatchKinds.h"
#include "runs/BatchListFeed.h"
#include "runs/BatchQueue.h"
#include "runs/BatchResultLines.h"
#include "runs/BatchWorkers.h"
#include "runs/EarlierOutput.h"
#include "runs/MailRoom.h"
#include "runs/OpenFileBudget.h"
#include "runs/PlannedDestination.h"
#include "runs/RunSettings.h"
#include "runs/UnnamedFile.h"
#include "spooler/EarlierJob.h"
#include "spooler/Spooler.h"
#include "spooler/SpoolerFeed.h"

namespace zedi {

namespace {

class Batch {
public:
    Batch(const ProgramOptions& options, Settings settings, BatchQueue& queue,
          ResultsJournal* journal, bool keyed)
        : options_(options),
          settings_(std::move(settings)),
          queue_(queue),
          journal_(journal),
          keyed_(keyed),
          results_(journal) {
        const std::string delimiterCarrier =
            options.jobArguments.size() > 0 ? options.jobArguments[0] : std::string();
        const std::string quoteCarrier =
            options.jobArguments.size() > 1 ? options.jobArguments[1] : std::string();
        delimiter_ = delimiterCarrier.empty() ? u',' : delimiterFromCarrier(delimiterCarrier);
        quote_ = quoteFromCarrier(quoteCarrier);
        loadOutputSeal();
    }

    bool printing() const { return !options_.pdfDir && !options_.email; }

    // The PDFs of --pdf-dir are sealed with the user's key, so that a rerun believes only its
    // own. Without a key they are written unsealed and none found later is believed.
    void loadOutputSeal() {
        if (printing()) {
            return;
        }
        if (const std::optional<std::string> key = outputKeyPath(processEnvironment())) {
            seal_ = OutputSeal::fromKeyFile(*key);
        }
    }

    // The data a PDF is made from, as the PDF records it, with the seal that proves it.
    void recordMadeFrom(rk::Report& report, const std::string& dataSha256) const {
        report.properties.emplace_back(kDataSha256Property, dataSha256);
        if (seal_) {
            report.properties.emplace_back(kDataSealProperty, seal_->sealOf(dataSha256));
        }
    }

    const OutputSeal* seal() const { return seal_ ? &*seal_ : nullptr; }

    // Returns whether every document was done.
    bool run() {
        if (printing()) {
            certificateTarget_ = kindTarget(
                PrintPlan(options_, settings_, documentKind(ReportKind::Certificate).name));
            statementTarget_ = kindTarget(
                PrintPlan(options_, settings_, documentKind(ReportKind::Statement).name));
            openArchive();
        } else if (options_.email) {
            openArchive();
            openMailRoom();
        } else if (options_.withBackground) {
            certificateBackground_ =
                kindBackground(settings_, documentKind(ReportKind::Certificate));
            statementBackground_ = kindBackground(settings_, documentKind(ReportKind::Statement));
        }
        const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
        std::size_t workers =
            options_.jobs > 0 ? static_cast<std::size_t>(options_.jobs) : processors;
        if (queue_.ended()) {
            workers = std::min(workers, std::max<std::size_t>(1, queue_.known()));
        }
        workers = workersWithinTheOpenFileLimit(workers);
        if (printing()) {
            waitSeconds_ =
                PrintPlan(options_, settings_, documentKind(ReportKind::Certificate).name)
                    .waitSeconds();
            int queued = maxQueuedJobs(settings_);
            if (waitSeconds_ > 0) {
                // A followed job holds its document's lock until it ends.
                queued = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(queued),
                                                                followedJobsForOpenFiles(workers)));
            }
            spooler::setRequestTimeLimit(spoolerWaitSeconds(settings_));
            feed_.emplace(
                spooler::SpoolerFeed::Rules{queued, waitSeconds_, spoolerWaitSeconds(settings_)},
                [this] { return stopping(); },
                [this](const std::string& text) { results_.status(text); });
        }
        results_.start();
        // Rendered documents wait for the spooler in memory: only a few ahead of it.
        renderAhead_ = 2 * workers;
        workers_.start(workers, [this] { guarded([this] { work(); }); });
        if (printing()) {
            guarded([this] { submitInListOrder(); });
        }
        leftAtWork_ = !workers_.join([this] { return stopping(); });
        if (feed_) {
            feed_->finish();
            if (stopping()) {
                // What is still followed stays at the spooler and may print: each gets its line,
                // so that a rerun can tell them from the documents never sent.
                feed_->leaveToTheSpooler();
            }
            feed_.reset();
        }
        results_.commit();
        if (stopSignalNumber() != 0 || memoryFault_.load()) {
            tellTheRest();
        }
        if (results_.progressShown() || keyed_) {
            results_.summary(queue_.known(), stopSignalNumber() != 0);
        }
        return results_.allDone();
    }

    // Stopped by a signal, because the result lines cannot be written, or out of memory.
    bool stopping() const {
        return stopSignalNumber() != 0 || results_.failed() || memoryFault_.load();
    }
    // Memory ran out outside a document: the batch stopped as on a signal.
    bool memoryFault() const { return memoryFault_.load(); }
    void noteMemoryFault() { memoryFault_.store(true); }
    // A stop gave up waiting for a document still being made: the process must end without
    // returning through what its worker uses.
    bool leftAtWork() const { return leftAtWork_; }

    // A document failed for a reason outside its data.
    bool outsideFault() const { return outsideFault_.load(); }
    // Why the result lines could not be written, when one could not.
    const std::optional<std::string>& resultsError() const { return results_.error(); }
    // Some document is out with its data file still there.
    bool anyDataFileKept() const { return results_.anyDataFileKept(); }

private:
    // Memory that runs out outside a document's own work stops the batch: the documents told
    // so far stand, the rest keep their data files.
    void guarded(const std::function<void()>& part) {
        try {
            part();
        } catch (const std::bad_alloc&) {
            memoryFault_.store(true);
        }
    }

    // After a stop every list line read has its line: those this run did nothing lasting with
    // are "not started", their data files kept.
    void tellTheRest() {
        const bool archiveAsked = printing() && (archive_ || archiveError_);
        results_.tellTheRest([&] {
            std::vector<std::string> lines;
            try {
                queue_.forEachHeld([&](std::size_t, BatchDocument& document) {
                    if (document.told.load()) {
                        return;
                    }
                    BatchResult result;
                    result.data = document.entry.path;
                    result.notStarted = true;
                    result.archiveAsked = archiveAsked;
                    result.keyed = keyed_;
                    result.line = document.entry.lineNumber;
                    lines.push_back(resultLine(result));
                });
            } catch (const std::bad_alloc&) {
                memoryFault_.store(true);
            }
            return lines;
        });
    }

    // Each worker holds a few files open (the data file, its lock, the PDF being written or the
    // pages waiting for the spooler): no more workers than the process may open files for.
    std::size_t workersWithinTheOpenFileLimit(std::size_t wanted) {
        const std::size_t allowed = workersForOpenFiles(wanted, printing());
        if (allowed < wanted) {
            sayOnStderr(
                QCoreApplication::applicationName(),
                "warning: " + englishText(Message(MessageId::WorkersCutToOpenFileLimit,
                                                  {textPart(std::to_string(openFileLimit())),
                                                   textPart(std::to_string(allowed)),
                                                   textPart(std::to_string(wanted))})));
        }
        return allowed;
    }

    void work() {
        for (;;) {
            // A document once taken is worked on to its end: the printing side waits for every
            // one taken, and only for those.
            if (stopping() || !mayRenderAnother()) {
                return;
            }
            const std::optional<std::size_t> index = queue_.take([this] { return stopping(); });
            if (!index) {
                return;
            }
            BatchDocument& slot = queue_.at(*index);
            process(slot);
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

    void process(BatchDocument& slot) {
        const BatchEntry& entry = slot.entry;
        slot.result.data = entry.path;
        slot.result.archiveAsked = (printing() || options_.email) && (archive_ || archiveError_);
        slot.result.keyed = keyed_;
        slot.result.line = entry.lineNumber;
        try {
            if (entry.refusal) {
                throw std::runtime_error(*entry.refusal);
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
            if (slot.lock->state() == DataFileLock::State::Gone && printing() &&
                entry.seenWhenListed) {
                // There when the list was read, gone now: another run over the same list took
                // it, printed it and deleted it (its own results file, if any, tells). Not a
                // failure of this run's: its data file is not here to be kept.
                slot.result.busy = true;
                slot.result.error =
                    "the data file went after the list was read: another run took it";
                return;
            }
            LoadedDocument document(entry.path, delimiter_, quote_);
            slot.identity = document.identity();
            slot.stamp = document.stamp();
            slot.result.dataSha256 = document.dataSha256();
            if (doneEarlier && doneEarlier->dataSha256 == document.dataSha256() &&
                !options_.printAgain) {
                // Out in an earlier run that ended before its data file went.
                slot.skipped = true;
                slot.result.done = true;
                slot.result.error = deleteDataFile(entry.path, slot.identity);
                slot.skipped = !slot.result.error;
                slot.result.earlier = true;
                return;
            }
            // A month-end's record is read by nobody who sees the paper: a record cut short,
            // which prints with captions where its values should be, is told there.
            if (keyed_) {
                if (const std::optional<CutOffRecord> cut =
                        firstCutOffRecord(document.lines(), document.kind(), delimiter_, quote_)) {
                    slot.result.warning = englishText(Message(
                        MessageId::CutOffRecord,
                        {textPart(std::to_string(cut->line)), textPart(std::to_string(cut->fields)),
                         textPart(std::to_string(cut->fieldsRead))}));
                }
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
            if (options_.email) {
                mail(slot, document);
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
            recordMadeFrom(document.report(), document.dataSha256());
            const auto earlier = [&] {
                return madeFromSameData(entry.pdfPath, document.dataSha256(), seal());
            };
            // Looked for first, so that a rerun does not render what is out already; and again
            // when the name is taken while this one is rendered.
            slot.result.earlier = ::access(entry.pdfPath.c_str(), F_OK) == 0 && earlier();
            if (!slot.result.earlier) {
                try {
                    slot.result.pages = rk::qt::writePdf(document.report(), entry.pdfPath,
                                                         rk::qt::ExistingFile::Refuse, {}, picture,
                                                         customerFileMode(settings_))
                                            .pages;
                } catch (const rk::OutputExists&) {
                    if (!earlier()) {
                        throw;
                    }
                    slot.result.earlier = true;
                }
            }
            if (leftAtWork_) {
                // Given up on at a stop and told "not started": its data file stays, and a rerun
                // finds the PDF done earlier.
                return;
            }
            slot.result.done = true;
            slot.result.error = removeDataFile(entry, slot);
        } catch (const std::bad_alloc&) {
            slot.outsideFault = true;
            slot.result.error = "Out of memory";
        } catch (const MailFault& fault) {
            slot.outsideFault = fault.outside();
            slot.result.error = fault.what();
        } catch (const std::exception& error) {
            slot.result.error = error.what();
        }
    }

    // The document by e-mail: with a results file, its intent is on the disk before the message
    // goes, and its "sent" line right after the server's 250.
    void mail(BatchDocument& slot, LoadedDocument& document) {
        if (mailError_) {
            slot.outsideFault = true;
            throw std::runtime_error(*mailError_);
        }
        renderArchiveCopy(slot, document);
        const std::string requestKey =
            documentKey(document.dataSha256(), document.stamp(), slot.entry.lineNumber);
        const MailJob job{document.report(),
                          document.kind(),
                          document.lines(),
                          delimiter_,
                          quote_,
                          requestKey,
                          slot.entry.lineNumber,
                          slot.archive ? &*slot.archive : nullptr,
                          archive_ ? &*archive_ : nullptr};
        const MailedDocument sent = mailRoom_->deliver(job, [&](const MailedDocument& going) {
            BatchResult intent = slot.result;
            intent.sending = true;
            intent.output = going.maskedAddress;
            intent.mailedTo = going.maskedAddress;
            intent.messageId = going.messageId;
            if (!results_.seal(resultLine(intent))) {
                throw std::runtime_error("the results file cannot be written");
            }
        });
        slot.result.pages = sent.pages;
        slot.result.output = sent.maskedAddress;
        slot.result.mailedTo = sent.maskedAddress;
        slot.result.messageId = sent.messageId;
        slot.result.queueId = sent.queueId;
        slot.result.archive = sent.archive;
        slot.result.done = true;
        slot.syncNow = true;
        slot.result.error = removeDataFile(slot.entry, slot);
    }

    void openMailRoom() {
        try {
            mailRoom_.emplace(settings_, [this] { return stopping(); });
        } catch (const std::exception& error) {
            mailError_ = error.what();
        }
    }

    // The spooler gets the jobs in the order of the list, however the rendering is spread.
    void submitInListOrder() {
        for (std::size_t index = 0; queue_.waitFor(index, [this] { return stopping(); }); ++index) {
            BatchDocument& slot = queue_.at(index);
            {
                std::unique_lock lock(mutex_);
                while (!slot.finished) {
                    ready_.wait_for(lock, std::chrono::milliseconds(50));
                    if (!slot.finished && stopping()) {
                        return;  // nothing is sent after a stop: no need to wait for it
                    }
                }
            }
            if (stopping()) {
                return;  // rendered but not yet sent: its data file stays
            }
            bool told = false;
            if (!slot.result.error && slot.rendered) {
                if (!submit(slot, told)) {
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
        while (queue_.taken() >= submitted_ + renderAhead_) {
            if (stopSignalNumber() != 0) {
                return false;
            }
            ready_.wait_for(lock, std::chrono::milliseconds(50));
        }
        return true;
    }

    // False when stopped on the way: the document is then neither done nor failed. told: its
    // result line is left to the job's follower.
    bool submit(BatchDocument& slot, bool& told) {
        const BatchEntry& entry = slot.entry;
        const KindTarget& target = slot.statement ? statementTarget_ : certificateTarget_;
        try {
            if (slot.result.pages == 0) {
                // Nothing to print: no job, no blank sheet.
                slot.result.done = true;
            } else {
                if (slot.archive) {
                    slot.archive->stage(*archive_);
                }
                const std::string key =
                    documentKey(slot.result.dataSha256, slot.stamp, entry.lineNumber);
                // Sent by an earlier run that did not see its job end: not sent again, on any
                // destination; told, and followed, where that job is.
                feed_->beginDocument();
                const std::optional<spooler::EarlierJob> earlier =
                    waitSeconds_ > 0 && !options_.printAgain ? feed_->throughRestarts([&] {
                        return earlierJobs_.find(*target.destination, key);
                    })
                                                             : std::nullopt;
                const std::string destination = earlier && !earlier->destination.empty()
                                                    ? earlier->destination
                                                    : *target.destination;
                const int job =
                    earlier ? earlier->id
                            : feed_->submit(*target.destination, slot.rendered->descriptor(),
                                            slot.title, target.inputSlot, key);
                slot.rendered.reset();  // taken whole by the spooler
                slot.result.job = job;
                slot.result.output = destination;
                if (earlier) {
                    slot.result.earlier = true;
                    slot.result.pages = 0;  // this run sent none
                }
                if (earlier && earlier->meaning == spooler::EarlierJobMeaning::Printed) {
                    slot.result.jobState = "completed";
                } else if (waitSeconds_ > 0) {
                    told = true;
                    // Another run's job is never cancelled by this one: left waiting at the
                    // time limit.
                    feed_->follow(
                        destination, job,
                        [this, &slot, &entry](const spooler::JobOutcome& outcome) {
                            jobEnded(entry, slot, outcome);
                        },
                        !earlier);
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
            slot.outsideFault = true;  // the spooler's, not the document's: a retry may help
            if (error.code() == spooler::ErrorCode::AnswerLost && error.jobId() > 0) {
                // The spooler may hold the whole document: it may print, so neither done nor
                // failed.
                slot.result.job = error.jobId();
                slot.result.output = *target.destination;
                slot.result.undecided = "unknown";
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
    void jobEnded(const BatchEntry& entry, BatchDocument& slot,
                  const spooler::JobOutcome& outcome) {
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
            if (outcome.message) {
                slot.result.error = outcome.text();  // why it was left waiting
            }
        } else {
            slot.outsideFault = true;  // the printer's or the spooler's end of the job
            slot.result.error = outcome.text();
        }
        finish(slot);
    }

    // The document's line is told, and what it held is let go: a long batch keeps no more than
    // it works on.
    void finish(BatchDocument& slot) {
        ToldDocument told;
        told.line = slot.skipped ? std::string() : resultLine(slot.result);
        told.done = slot.result.done;
        told.busy = slot.result.busy;
        told.dataFileKept = told.done && slot.result.error;
        told.undecided = told.done ? std::nullopt : slot.result.undecided;
        told.deleteAfterSync = slot.deleteAfterSync;
        told.syncNow = slot.syncNow;
        told.dataPath = slot.result.data;
        told.identity = slot.identity;
        told.told = &slot.told;
        if (slot.lock) {
            told.lock.emplace(std::move(*slot.lock));
            slot.lock.reset();
        }
        outsideFault_.store(outsideFault_.load() || slot.outsideFault);
        slot.result = {};
        slot.title.clear();
        slot.rendered.reset();
        slot.archive.reset();
        results_.tell(std::move(told), queue_.known());
        queue_.release(slot.index);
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

    void renderArchiveCopy(BatchDocument& slot, LoadedDocument& document) {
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
    std::optional<std::string> removeDataFile(const BatchEntry& entry, BatchDocument& slot) {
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
    bool doneSinceGone(const BatchEntry& entry, BatchDocument& slot) {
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
            if (std::optional<std::string> digest = recordedDataSha256(entry.pdfPath, seal())) {
                slot.result.done = true;
                slot.result.earlier = true;
                slot.result.output = entry.pdfPath;
                slot.result.dataSha256 = std::move(*digest);
                return true;
            }
        }
        return false;
    }

    const ProgramOptions& options_;
    Settings settings_;
    BatchQueue& queue_;
    ResultsJournal* journal_ = nullptr;
    bool keyed_ = false;
    std::optional<OutputSeal> seal_;
    BatchResultLines results_;
    std::optional<ArchiveFolder> archive_;
    std::optional<std::string> archiveError_;
    std::optional<MailRoom> mailRoom_;
    std::optional<std::string> mailError_;
    char16_t delimiter_ = u',';
    char16_t quote_ = u'"';
    KindTarget certificateTarget_, statementTarget_;
    int waitSeconds_ = 0;  // how long each printed document's job is followed
    KindBackground certificateBackground_, statementBackground_;
    std::optional<spooler::SpoolerFeed> feed_;
    spooler::EarlierJobs earlierJobs_;  // asked on the submitting thread only
    std::size_t submitted_ = 0;         // documents handed to the spooler (or failed before it)
    std::size_t renderAhead_ = 2;       // rendered documents waiting for the spooler, at most
    std::mutex mutex_;
    std::condition_variable ready_;
    std::atomic<bool> outsideFault_{false};
    std::atomic<bool> memoryFault_{false};
    BatchWorkers workers_;
    std::atomic<bool> leftAtWork_{false};
};

// Whether fd is open on a plain file (not a pipe, a terminal, a socket or a device).
bool isPlainFile(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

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

int batchStatus(const Batch& batch, bool allDone, bool withJournal, int cannotGoOn,
                const std::optional<std::string>& streamFault,
                const std::function<void(const std::string&)>& listFault,
                const QString& programName);

// The batch, but for memory that runs out before its documents are under way.
int runBatchAsListed(const ProgramOptions& options, const QString& programName) {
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
                         programName.toUtf8().constData(), escapedControls(choice.error).c_str());
            return kExitUsage;
        }
        shard = choice.shard;
    }
    std::optional<Settings> settings = loadRunSettings(options, programName);
    if (!settings) {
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
            sayOnStderr(programName, error.what());
            return cannotGoOn;
        }
        if (const std::size_t cut = journal->contents().cutLines; cut > 0) {
            sayOnStderr(programName, "the results file " + *options.resultsPath + ": " +
                                         std::to_string(cut) +
                                         (cut == 1 ? " line was" : " lines were") +
                                         " cut short when an earlier run ended; ignored");
        }
    }
    // A list may be a pipe; standard input is held to the same size as a file. Standard input
    // that is not a file is read as its lines come, each line a document at once; a file is
    // read whole first.
    constexpr std::size_t kLargestList = std::size_t{1} << 30;
    const bool fromInput = *options.batchList == "-";
    const bool streamed = fromInput && !isPlainFile(STDIN_FILENO);
    const auto listFault = [&](const std::string& reason) {
        sayOnStderr(programName,
                    (fromInput ? std::string("cannot read the list from standard input")
                               : "cannot read the list " + *options.batchList) +
                        ": " + reason);
    };
    WholeFile list;
    if (!streamed) {
        list = fromInput ? readWholeStream(STDIN_FILENO, kLargestList)
                         : readWholeFile(*options.batchList, kLargestList, FileKinds::AnyReadable);
        if (!list.ok()) {
            listFault(list.tooLarge ? "larger than 1 GiB" : zedi::systemErrorText(list.error));
            return cannotGoOn;
        }
    }
    if (options.pdfDir) {
        std::error_code error;
        std::filesystem::create_directories(*options.pdfDir, error);
        if (error || !std::filesystem::is_directory(*options.pdfDir)) {
            sayOnStderr(programName, "cannot make the folder " + *options.pdfDir + ": " +
                                         (error ? zedi::systemErrorText(error.value())
                                                : std::string("not a folder")));
            return cannotGoOn;
        }
    }

    keepLargeBuffersInTheHeap();

    // A request to a spooler that does not answer ends at once on a stop, and the stop's time
    // bounds the wait for the documents under way.
    onStopSignal(noteStopTime);
    spooler::setStopCheck([] { return stopSignalNumber() != 0; });

    ListLineFilter inShare;
    if (shard) {
        inShare = [share = *shard](std::string_view path) { return inShard(path, share); };
    }
    BatchQueue queue;
    if (!streamed) {
        std::vector<BatchEntry> entries =
            readBatchList(list.bytes, options.pdfDir.value_or(std::string()), inShare);
        list = {};
        if (!options.pdfDir) {
            refuseSameDataFiles(entries);
        }
        for (BatchEntry& entry : entries) {
            queue.add(std::move(entry));
        }
        queue.end();
    }
    Batch batch(options, std::move(*settings), queue, journal ? &*journal : nullptr, keyed);
    std::optional<std::string> streamFault;
    std::thread reading;
    if (streamed) {
        reading = std::thread([&] {
            BatchListReader reader(options.pdfDir.value_or(std::string()), inShare,
                                   !options.pdfDir);
            streamFault = feedListLines(STDIN_FILENO, kLargestList, reader, queue,
                                        [&batch] { return batch.stopping(); });
        });
    }
    bool allDone = false;
    try {
        allDone = batch.run();
    } catch (const std::bad_alloc&) {
        batch.noteMemoryFault();
    }
    if (reading.joinable()) {
        reading.join();
    }
    const int status = batchStatus(batch, allDone, journal.has_value(), cannotGoOn, streamFault,
                                   listFault, programName);
    if (batch.leftAtWork()) {
        // A document still being made holds what the batch is made of: the process ends here,
        // its line told "not started" and its data file kept.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(status);
    }
    return status;
}

// The exit status of a batch that ran, with what it has to say on standard error.
int batchStatus(const Batch& batch, bool allDone, bool withJournal, int cannotGoOn,
                const std::optional<std::string>& streamFault,
                const std::function<void(const std::string&)>& listFault,
                const QString& programName) {
    if (const int number = stopSignalNumber(); number != 0) {
        return 128 + number;
    }
    if (batch.memoryFault()) {
        sayOnStderr(programName, englishText(Message(MessageId::OutOfMemory)));
        return cannotGoOn;
    }
    if (batch.resultsError()) {
        sayOnStderr(programName, withJournal
                                     ? *batch.resultsError()
                                     : "cannot write the results: " + *batch.resultsError());
        return cannotGoOn;
    }
    if (streamFault) {
        listFault(*streamFault);  // the documents listed before it are told
        return cannotGoOn;
    }
    if (cannotGoOn == kExitCannotGoOn && batch.outsideFault()) {
        return kExitCannotGoOn;
    }
    if (!allDone) {
        return kExitJobFailed;
    }
    return batch.anyDataFileKept() ? kExitDataFileKept : kExitDone;
}

}  // namespace

int runBatch(const ProgramOptions& options, const QString& programName) {
    try {
        return runBatchAsListed(options, programName);
    } catch (const std::bad_alloc&) {
        sayOnStderr(programName, englishText(Message(MessageId::OutOfMemory)));
        return options.resultsPath || options.shardText ? kExitCannotGoOn : kExitJobFailed;
    }
}

}  // namespace zedi
