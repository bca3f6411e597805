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
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "driver/CommandLine.h"
#include "office/ArchiveName.h"
#include "office/BatchList.h"
#include "office/DataFileRemoval.h"
#include "office/FileIdentity.h"
#include "office/PrintChoice.h"
#include "office/Settings.h"
#include "office/StopSignals.h"
#include "office/WaitForPrinter.h"
#include "office/WholeFile.h"
#include "reportkit/OutputError.h"
#include "reportkit/qt/PageBackground.h"
#include "reportkit/qt/PdfOutput.h"
#include "runs/ArchiveCopy.h"
#include "runs/EarlierOutput.h"
#include "runs/LoadedDocument.h"
#include "spooler/SpoolerFeed.h"
#include "spooler/UnnamedFile.h"
#include "spooler/cups/CupsSubmit.h"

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

KindTarget kindTarget(const Settings& settings, const std::optional<std::string>& printer,
                      const DocumentSettings& document) {
    KindTarget target;
    const PrintChoice choice = choosePrinting(settings, printer, &document);
    std::optional<rk::qt::CupsDestination> found;
    try {
        found.emplace(choice.destination ? rk::qt::CupsDestination::findNamed(*choice.destination)
                                         : rk::qt::CupsDestination::findDefault());
        target.destination = found->name();
    } catch (const rk::NoSuchDestination& error) {
        target.error = error.what() + namedBySettings(choice, settings);
        return target;
    } catch (const std::exception& error) {
        target.error = error.what();
        return target;
    }
    target.inputSlot = choice.inputSlot;
    if (const PrinterSettings* tuning = settings.printerNamed(*target.destination)) {
        target.offsetXMm = tuning->offsetXMm.value_or(0.0);
        target.offsetYMm = tuning->offsetYMm.value_or(0.0);
        if (!target.inputSlot) {
            target.inputSlot = tuning->inputSlot;
        }
    }
    // Told before any document, once a kind: every job of the kind goes with that tray.
    if (target.inputSlot) {
        if (const std::optional<std::string> warning = found->unlistedTray(*target.inputSlot)) {
            std::fprintf(stderr, "%s: warning: %s\n",
                         QCoreApplication::applicationName().toUtf8().constData(),
                         warning->c_str());
        }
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
};

class Batch {
public:
    Batch(const ProgramOptions& options, Settings settings, std::vector<BatchEntry> entries)
        : options_(options),
          settings_(std::move(settings)),
          entries_(std::move(entries)),
          slots_(entries_.size()) {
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
            certificateTarget_ = kindTarget(settings_, options_.printer, settings_.certificate);
            statementTarget_ = kindTarget(settings_, options_.printer, settings_.statement);
            openArchive();
        } else if (options_.withBackground) {
            certificateBackground_ = kindBackground(settings_.certificate, "certificate");
            statementBackground_ = kindBackground(settings_.statement, "statement");
        }
        if (printing()) {
            feed_.emplace(
                rk::qt::SpoolerFeed::Rules{maxQueuedJobs(settings_),
                                           waitForPrinterSeconds(options_, settings_)},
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
            feed_.reset();
        }
        if (progress_) {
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
        try {
            if (entry.refusal) {
                throw std::runtime_error(*entry.refusal);
            }
            if (entry.sameOutputAs) {
                throw std::runtime_error("PDF file " + entry.pdfPath +
                                         " is already the output of " +
                                         entries_[*entry.sameOutputAs].path);
            }
            LoadedDocument document(entry.path, delimiter_, quote_);
            slot.identity = document.identity();
            const bool statement = document.kind() == ReportKind::Statement;
            slot.statement = statement;
            slot.title = QString::fromStdU16String(document.report().title).toStdString();
            if (printing()) {
                const KindTarget& target = statement ? statementTarget_ : certificateTarget_;
                if (target.error) {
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
            slot.result.error = deleteDataFile(entry.path, slot.identity);
        } catch (const std::bad_alloc&) {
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
                const int job = feed_->submit(*target.destination, slot.rendered->file(),
                                              slot.title, target.inputSlot);
                slot.rendered.reset();  // taken whole by the spooler
                slot.result.job = job;
                slot.result.output = *target.destination;
                if (waitForPrinterSeconds(options_, settings_) > 0) {
                    told = true;
                    feed_->follow(*target.destination, job,
                                  [this, &slot, &entry](const rk::qt::JobOutcome& outcome) {
                                      jobEnded(entry, slot, outcome);
                                  });
                    return true;
                }
                if (slot.archive) {
                    slot.result.archive = slot.archive->name();
                }
                slot.result.done = true;
            }
            slot.result.error = deleteDataFile(entry.path, slot.identity);
        } catch (const rk::qt::FeedStopped&) {
            return false;
        } catch (const rk::qt::SpoolerRequestStopped&) {
            return false;
        } catch (const std::exception& error) {
            if (stopSignalNumber() != 0) {
                return false;
            }
            slot.result.error = error.what();
        }
        return true;
    }

    // A followed job has ended (on the follower's thread).
    void jobEnded(const BatchEntry& entry, Slot& slot, const rk::qt::JobOutcome& outcome) {
        slot.result.jobState = outcome.state;
        if (outcome.end == rk::qt::JobOutcome::End::Completed) {
            // The archive copy takes its name only once the paper is out.
            try {
                if (slot.archive) {
                    slot.result.archive = slot.archive->name();
                }
                slot.result.done = true;
                slot.result.error = deleteDataFile(entry.path, slot.identity);
            } catch (const std::exception& error) {
                slot.result.error = error.what();
            }
        } else {
            slot.result.error = outcome.message;
        }
        finish(slot);
    }

    void finish(Slot& slot) {
        const std::string line = resultLine(slot.result);
        const bool done = slot.result.done;
        const bool dataFileKept = done && slot.result.error;
        // Told once it is written: a long batch keeps no more than it works on.
        slot.result = {};
        slot.title.clear();
        slot.rendered.reset();
        slot.archive.reset();
        const std::lock_guard lock(outputMutex_);
        if (progressSharesResults_) {
            clearProgress();  // the result line starts at the left, on a line of its own
        }
        // A result that does not reach the caller is as bad as a document that failed: the
        // batch stops as on a signal, so that no more documents go unreported.
        if (!resultsError_ && (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
                               std::fflush(stdout) != 0)) {
            resultsError_ = std::strerror(errno);
            resultsFailed_.store(true);
        }
        allDone_ = allDone_ && done;
        anyDataFileKept_ = anyDataFileKept_ || dataFileKept;
        ++written_;
        ++(done ? done_ : failed_);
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
            throw std::runtime_error(*archiveError_);
        }
        if (archive_) {
            slot.archive.emplace(
                document.report(), document.kind(),
                fundAccountOf(document.lines(), document.kind(), delimiter_, quote_));
        }
    }

public:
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
        clearProgress();
        std::fprintf(stderr, "done %zu, failed %zu", done_, failed_);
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
    KindBackground certificateBackground_, statementBackground_;
    std::optional<rk::qt::SpoolerFeed> feed_;
    std::atomic<std::size_t> next_{0};
    std::size_t submitted_ = 0;    // documents handed to the spooler (or failed before it)
    std::size_t renderAhead_ = 2;  // rendered documents waiting for the spooler, at most
    std::mutex mutex_;
    std::condition_variable ready_;
    std::mutex outputMutex_;
    std::size_t written_ = 0;
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
    bool allDone_ = true;
    bool anyDataFileKept_ = false;
    std::optional<std::string> resultsError_;
    std::atomic<bool> resultsFailed_{false};
    std::chrono::steady_clock::time_point started_;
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
    Settings settings;
    try {
        settings = loadSettings(options.configPath, processEnvironment());
    } catch (const std::exception& error) {
        say(programName, error.what());
        return kExitJobFailed;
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
        return kExitJobFailed;
    }
    if (options.pdfDir) {
        std::error_code error;
        std::filesystem::create_directories(*options.pdfDir, error);
        if (error || !std::filesystem::is_directory(*options.pdfDir)) {
            say(programName, "cannot make the folder " + *options.pdfDir + ": " +
                                 (error ? error.message() : std::string("not a folder")));
            return kExitJobFailed;
        }
    }

    keepLargeBuffersInTheHeap();

    // A request to a spooler that does not answer ends at once on a stop.
    onStopSignal(rk::qt::interruptSpoolerRequests);
    rk::qt::setSpoolerStopCheck([] { return stopSignalNumber() != 0; });

    std::vector<BatchEntry> entries =
        readBatchList(list.bytes, options.pdfDir.value_or(std::string()));
    list = {};
    if (!options.pdfDir) {
        refuseSameDataFiles(entries);
    }
    Batch batch(options, std::move(settings), std::move(entries));
    const bool allDone = batch.run();
    if (const int number = stopSignalNumber(); number != 0) {
        return 128 + number;
    }
    if (batch.resultsError()) {
        say(programName, "cannot write the results: " + *batch.resultsError());
        return kExitJobFailed;
    }
    if (!allDone) {
        return kExitJobFailed;
    }
    return batch.anyDataFileKept() ? kExitDataFileKept : kExitDone;
}

}  // namespace zedi
