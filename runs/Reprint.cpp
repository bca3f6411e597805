#include "runs/Reprint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver/DataLines.h"
#include "driver/Text.h"
#include "office/ArchiveName.h"
#include "office/BatchList.h"
#include "office/JobError.h"
#include "office/PrintPlan.h"
#include "office/ResultLine.h"
#include "office/Settings.h"
#include "office/WholeFile.h"
#include "reportkit/pdf/PageDigest.h"
#include "reportkit/pdf/PdfFiles.h"
#include "reports/DocumentKinds.h"
#include "runs/PlannedDestination.h"
#include "runs/RunSettings.h"
#include "runs/UnnamedFile.h"
#include "spooler/JobEndWatch.h"
#include "spooler/JobFollower.h"
#include "spooler/Spooler.h"

namespace zedi {

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// What a copy can weigh: its fonts, colour profile and metadata once, and each page's drawing.
// Both are many times what the fullest documents take (the fonts of the fullest certificate
// and a page of a statement with every cell filled stay far below them), so that only a file
// that is no copy reaches them.
constexpr std::uint64_t kSharedBytes = 32 * kMiB;
constexpr std::uint64_t kBytesPerPage = kMiB / 4;

std::uint64_t largestCopyBytes(long long pages) {
    return kSharedBytes + static_cast<std::uint64_t>(pages) * kBytesPerPage;
}

class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

struct ArchivedCopy {
    ReportKind kind = ReportKind::Certificate;
    std::string digest;  // the page digest the copy records
    std::string bytes;   // the whole file
};

// The copy at path refused: the id names it first, then parts.
[[noreturn]] void refuse(const std::string& path, MessageId why,
                         std::vector<MessagePart> parts = {}) {
    parts.insert(parts.begin(), textPart(path));
    throw JobError(Message(why, std::move(parts)));
}

[[noreturn]] void unreadable(const std::string& path, int error) {
    refuse(path, MessageId::NotAReadablePdfBecause, {systemErrorPart(error)});
}

// The most pages a copy of any kind can have.
long long mostPagesOfAnyKind() {
    long long most = 0;
    for (const DocumentKind& kind : documentKinds()) {
        most = std::max(most, kind.mostPages);
    }
    return most;
}

// The archive copy at path, read once it has shown itself to be one that this program wrote:
// a plain file, not encrypted, with the kind, page digest and page count it records, no more
// pages than its kind can have and no larger than such a copy can be. Its pages are checked
// against the digest as they are moved. Throws JobError naming the file.
ArchivedCopy readArchivedCopy(const std::string& path) {
    struct stat info {};
    // Looked at before it is opened, and opened without waiting: a FIFO would wait for a writer
    // forever, and a device may act on being opened.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        refuse(path, MessageId::CopyNotARegularFile);
    }
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
        unreadable(path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        refuse(path, MessageId::CopyNotARegularFile);
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > largestCopyBytes(mostPagesOfAnyKind())) {
        refuse(path, MessageId::CopyLargerThanAny, {textPart(std::to_string(size))});
    }
    rk::pdf::PropertiesRead read;
    {
        // Loaded first: a reader that cannot be had leaves no stream open.
        const rk::pdf::PdfFiles& reader = rk::pdf::pdfFiles();
        const int reading = ::dup(file.get());
        std::FILE* stream = reading < 0 ? nullptr : ::fdopen(reading, "rb");
        if (stream == nullptr) {
            const int error = errno;
            if (reading >= 0) {
                ::close(reading);
            }
            unreadable(path, error);
        }
        read = reader.readPropertiesIn(path, stream);
        std::fclose(stream);
    }
    if (!read.readable) {
        if (read.error.empty()) {
            refuse(path, MessageId::NotAReadablePdf);
        }
        refuse(path, MessageId::NotAReadablePdfBecause, {textPart(read.error)});
    }
    const auto kindEntry = read.properties.find("kind");
    const DocumentKind* kind =
        kindEntry == read.properties.end() ? nullptr : documentKindNamed(kindEntry->second);
    if (kind == nullptr) {
        refuse(path, MessageId::NotAnArchiveCopy);
    }
    // The program never encrypts a copy: an encrypted one was made by someone else.
    if (read.encrypted) {
        refuse(path, MessageId::CopyEncrypted);
    }
    const auto digest = read.properties.find(std::string(rk::pdf::kPageDigestProperty));
    const auto pages = read.properties.find(std::string(rk::pdf::kPageCountProperty));
    if (digest == read.properties.end() || pages == read.properties.end()) {
        refuse(path, MessageId::CopyWithoutDigest);
    }
    const long long most = kind->mostPages;
    if (read.statedPages > most) {
        refuse(
            path, MessageId::CopyHasTooManyPages,
            {textPart(std::to_string(read.statedPages)),
             messagePart(Message(kind->kind == ReportKind::Statement ? MessageId::KindStatement
                                                                     : MessageId::KindCertificate)),
             textPart(std::to_string(most))});
    }
    if (read.statedPages < 1 || pages->second != std::to_string(read.statedPages)) {
        refuse(path, MessageId::CopyChangedSinceArchived, {textPart(pages->second)});
    }
    if (size > largestCopyBytes(read.statedPages)) {
        if (read.statedPages == 1) {
            refuse(path, MessageId::CopyLargerThanOnePage, {textPart(std::to_string(size))});
        }
        refuse(path, MessageId::CopyLargerThanPages,
               {textPart(std::to_string(read.statedPages)), textPart(std::to_string(size))});
    }
    ArchivedCopy copy;
    copy.kind = kind->kind;
    copy.digest = digest->second;
    if (::lseek(file.get(), 0, SEEK_SET) != 0) {
        unreadable(path, errno);
    }
    // A plain file's reads never wait; a blocking descriptor keeps reading simple.
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    WholeFile whole = readWholeStream(file.get(), static_cast<std::size_t>(size));
    if (whole.tooLarge) {
        refuse(path, MessageId::CopyChangedWhileRead);
    }
    if (!whole.ok()) {
        unreadable(path, whole.error);
    }
    copy.bytes = std::move(whole.bytes);
    return copy;
}

void reprint(const std::string& path, const ProgramOptions& options, const Settings& settings,
             BatchResult& result, const std::function<void(const Message&)>& warnOnce) {
    const ArchivedCopy copy = readArchivedCopy(path);
    const PrintPlan plan(options, settings, documentKind(copy.kind).name);
    const std::unique_ptr<spooler::Destination> destination = findPlannedDestination(plan);
    // The offsets and the tray belong to the destination, as when the document was printed.
    const DestinationPlan at = plan.at(destination->name());
    if (const std::optional<Message> warning = trayWarning(*destination, at)) {
        warnOnce(*warning);
    }
    // The pages are checked against their digest as they are moved: what goes to the spooler
    // is what was archived.
    const rk::pdf::ShiftedPdf shifted =
        rk::pdf::pdfFiles().shiftPages(copy.bytes, path, at.offsetXMm, at.offsetYMm, copy.digest);
    // Nothing of a reprint is left on disk: the moved pages live in a file without a name.
    rk::qt::UnnamedFile pages;
    const auto size = static_cast<qint64>(shifted.bytes.size());
    if (pages.file().write(shifted.bytes.data(), size) != size || !pages.file().seek(0)) {
        throw JobError(
            Message(MessageId::CannotPrint,
                    {messagePart(Message(MessageId::NoRoomForMovedPages,
                                         {textPart(pages.file().errorString().toStdString())}))}));
    }
    const std::string title = toUtf8(documentKind(copy.kind).title);
    result.pages = shifted.pages;
    const int seconds = plan.waitSeconds();
    // Made before the job exists, as a spooler without history tells a job's end only then.
    std::optional<spooler::JobEndWatch> ends;
    if (seconds > 0) {
        ends.emplace(*destination);
    }
    int job = 0;
    try {
        job = destination->submitPdf(pages.descriptor(), title, at.tray, {});
    } catch (...) {
        if (ends) {
            ends->end(*destination);
        }
        throw;
    }
    result.job = job;
    result.output = destination->name();
    // The file counts as printed once the spooler has accepted its job, or with --wait once
    // the spooler reports the job completed.
    if (ends) {
        const spooler::JobOutcome outcome = spooler::followJob(
            destination->name(), job, std::chrono::seconds(seconds), [] { return false; }, {},
            &*ends);
        ends->end(*destination);
        result.jobState = outcome.state;
        if (outcome.end != spooler::JobOutcome::End::Completed) {
            throw JobError(*outcome.message);
        }
    }
    result.done = true;
}

}  // namespace

int runReprint(const ProgramOptions& options, const QString& programName) {
    const std::optional<Settings> loaded = loadRunSettings(options, programName);
    if (!loaded) {
        return kExitJobFailed;
    }
    const Settings& settings = *loaded;
    // A tray the destination does not list is told once, as a batch tells it.
    std::set<std::string> warned;
    const auto warnOnce = [&](const Message& warning) {
        const std::string text = englishText(warning);
        if (warned.insert(text).second) {
            sayOnStderr(programName, "warning: " + text);
        }
    };
    bool allPrinted = true;
    for (const std::string& path : options.jobArguments) {
        BatchResult result;
        result.data = path;
        try {
            reprint(path, options, settings, result, warnOnce);
        } catch (const std::bad_alloc&) {
            result.error = "Out of memory";
        } catch (const std::exception& error) {
            result.error = error.what();
        }
        if (result.error) {
            result.done = false;
        }
        const std::string line = resultLine(result);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        allPrinted = allPrinted && result.done;
    }
    return allPrinted ? kExitDone : kExitJobFailed;
}

}  // namespace zedi
