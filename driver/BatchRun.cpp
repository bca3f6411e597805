#include "driver/BatchRun.h"

#include <malloc.h>
#include <unistd.h>

#include <QFile>
#include <QPointF>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "driver/ArchiveCopy.h"
#include "driver/ArchiveName.h"
#include "driver/BatchList.h"
#include "driver/CommandLine.h"
#include "driver/FileIdentity.h"
#include "driver/LoadedDocument.h"
#include "driver/PrintChoice.h"
#include "driver/Settings.h"
#include "driver/WholeFile.h"
#include "reportkit/qt/CupsSubmit.h"
#include "reportkit/qt/PageBackground.h"
#include "reportkit/qt/PdfOutput.h"

namespace zedi {

namespace {

std::atomic<int> stopSignal{0};

extern "C" void onStopSignal(int number) {
    stopSignal.store(number);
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
    try {
        target.destination = choice.destination
                                 ? rk::qt::CupsDestination::findNamed(*choice.destination).name()
                                 : rk::qt::CupsDestination::findDefault().name();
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
    QString rendered;  // printing: the pages waiting for the spooler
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
        started_ = std::chrono::steady_clock::now();
        const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t workers = std::min<std::size_t>(
            options_.jobs > 0 ? static_cast<std::size_t>(options_.jobs) : processors,
            std::max<std::size_t>(1, entries_.size()));
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < workers; ++i) {
            threads.emplace_back([this] { work(); });
        }
        if (printing()) {
            submitInListOrder();
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        if (progress_ && written_ > 0) {
            std::fputc('\n', stderr);
        }
        return allDone_;
    }

private:
    void work() {
        for (;;) {
            // A document once taken is worked on to its end: the printing side waits for every
            // one taken, and only for those.
            if (stopSignal.load() != 0) {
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
                slot.rendered = pages_.filePath(QString::number(index) + QStringLiteral(".pdf"));
                renderArchiveCopy(index, slot, document);
                slot.result.pages = rk::qt::writePdf(document.report(), slot.rendered, {}, {},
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
            // On disk, whole, before its data file goes.
            slot.result.pages =
                rk::qt::writePdf(document.report(), localPath(entry.pdfPath), {}, {}, {}, picture)
                    .pages;
            slot.result.output = entry.pdfPath;
            slot.result.done = true;
            removeIfSameFile(entry.path, slot.identity);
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
                    if (!slot.finished && stopSignal.load() != 0 && index >= next_.load()) {
                        return;
                    }
                }
            }
            if (stopSignal.load() != 0) {
                return;  // rendered but not yet sent: its data file stays
            }
            if (!slot.result.error && !slot.rendered.isEmpty()) {
                submit(index, slot);
            }
            QFile::remove(slot.rendered);
            finish(slot);
        }
    }

    void submit(std::size_t index, Slot& slot) {
        const BatchEntry& entry = entries_[index];
        const KindTarget& target = slot.statement ? statementTarget_ : certificateTarget_;
        try {
            if (slot.result.pages == 0) {
                // Nothing to print: no job, no blank sheet.
                slot.result.done = true;
            } else {
                rk::qt::CupsDestination destination =
                    rk::qt::CupsDestination::findNamed(*target.destination);
                if (slot.archive) {
                    slot.archive->stage(*archive_);
                }
                slot.result.job =
                    destination.submitPdf(slot.rendered, slot.title, target.inputSlot);
                slot.result.output = destination.name();
                if (slot.archive) {
                    slot.result.archive = slot.archive->name();
                }
                slot.result.done = true;
            }
            removeIfSameFile(entry.path, slot.identity);
        } catch (const std::exception& error) {
            slot.result.error = error.what();
        }
    }

    void finish(Slot& slot) {
        const std::string line = resultLine(slot.result);
        const bool done = slot.result.done;
        // Told once it is written: a long batch keeps no more than it works on.
        slot.result = {};
        slot.title.clear();
        slot.rendered.clear();
        slot.archive.reset();
        const std::lock_guard lock(outputMutex_);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        allDone_ = allDone_ && done;
        ++written_;
        if (progress_) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
            std::fprintf(stderr, "\r%zu / %zu  %.0f documents/s ", written_, entries_.size(),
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

    void renderArchiveCopy(std::size_t index, Slot& slot, LoadedDocument& document) {
        if (archiveError_) {
            throw std::runtime_error(*archiveError_);
        }
        if (archive_) {
            slot.archive.emplace(
                document.report(), document.kind(),
                fundAccountOf(document.lines(), document.kind(), delimiter_, quote_),
                pages_.filePath(QString::number(index) + QStringLiteral(".copy.pdf")));
        }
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
    KindTarget certificateTarget_, statementTarget_;
    KindBackground certificateBackground_, statementBackground_;
    QTemporaryDir pages_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable ready_;
    std::mutex outputMutex_;
    std::size_t written_ = 0;
    bool allDone_ = true;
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
    std::string list;
    if (*options.batchList == "-") {
        list.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        WholeFile file = readWholeFile(*options.batchList, std::size_t{1} << 30);
        if (!file.ok()) {
            say(programName, "cannot read the list " + *options.batchList + ": " +
                                 (file.tooLarge ? "larger than 1 GiB" : std::strerror(file.error)));
            return kExitJobFailed;
        }
        list = std::move(file.bytes);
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

    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    Batch batch(options, std::move(settings),
                readBatchList(list, options.pdfDir.value_or(std::string())));
    const bool allDone = batch.run();
    if (const int number = stopSignal.load(); number != 0) {
        return 128 + number;
    }
    return allDone ? kExitDone : kExitJobFailed;
}

}  // namespace zedi
