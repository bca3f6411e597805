#include "driver/Reprint.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "driver/ArchiveName.h"
#include "driver/BatchList.h"
#include "driver/JobError.h"
#include "driver/PrintChoice.h"
#include "driver/Settings.h"
#include "driver/Text.h"
#include "reportkit/pdf/PageShift.h"
#include "reportkit/pdf/PropertiesFile.h"
#include "reportkit/qt/CupsSubmit.h"
#include "reports/JJJYDZDLayout.h"
#include "reports/JJZHQRSLayout.h"

namespace zedi {

namespace {

// The kind an archived copy records, or nothing when the file was not written by this program
// as a copy of a document. Throws JobError for a file that is not a readable PDF.
std::optional<ReportKind> archivedKindOf(const std::string& path) {
    const rk::pdf::PropertiesRead read = rk::pdf::readProperties(path);
    if (!read.readable) {
        throw JobError(path + " is not a readable PDF file" +
                       (read.error.empty() ? std::string() : ": " + read.error));
    }
    const auto kind = read.properties.find("kind");
    if (kind == read.properties.end()) {
        return std::nullopt;
    }
    for (const ReportKind known : {ReportKind::Certificate, ReportKind::Statement}) {
        if (kind->second == archiveKindName(known)) {
            return known;
        }
    }
    return std::nullopt;
}

// The pages in a file that has no name and lives only as long as the descriptor: nothing of a
// reprint is left on disk.
class UnnamedFile {
public:
    explicit UnnamedFile(const std::string& bytes) : fd_(::memfd_create("reprint", MFD_CLOEXEC)) {
        if (fd_ < 0) {
            fail();
        }
        std::string_view rest = bytes;
        while (!rest.empty()) {
            const ssize_t written = ::write(fd_, rest.data(), rest.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                fail();
            }
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    ~UnnamedFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    // Opened anew through this path, the file is read from its start.
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(fd_); }

private:
    [[noreturn]] void fail() const {
        throw JobError("cannot print: no memory for the moved pages: " +
                       std::string(std::strerror(errno)));
    }
    int fd_ = -1;
};

void reprint(const std::string& path, const ProgramOptions& options, const Settings& settings,
             BatchResult& result) {
    const std::optional<ReportKind> kind = archivedKindOf(path);
    if (!kind) {
        throw JobError(path + " is not an archive copy written by this program");
    }
    const bool statement = *kind == ReportKind::Statement;
    const DocumentSettings& document = statement ? settings.statement : settings.certificate;
    const PrintChoice choice = choosePrinting(settings, options.printer, &document);
    rk::qt::CupsDestination destination =
        choice.destination ? rk::qt::CupsDestination::findNamed(*choice.destination)
                           : rk::qt::CupsDestination::findDefault();
    // The offsets and the tray belong to the destination, as when the document was printed.
    double offsetXMm = 0;
    double offsetYMm = 0;
    std::optional<std::string> inputSlot = choice.inputSlot;
    if (const PrinterSettings* printer = settings.printerNamed(destination.name())) {
        offsetXMm = printer->offsetXMm.value_or(0.0);
        offsetYMm = printer->offsetYMm.value_or(0.0);
        if (!inputSlot) {
            inputSlot = printer->inputSlot;
        }
    }
    const rk::pdf::ShiftedPdf shifted = rk::pdf::shiftPages(path, offsetXMm, offsetYMm);
    const UnnamedFile pages(shifted.bytes);
    const std::string title =
        toUtf8(statement ? TextView(jjjydzd::kTitle) : TextView(jjzhqrs::kTitle));
    result.pages = shifted.pages;
    result.job = destination.submitPdf(pages.path(), title, inputSlot);
    result.output = destination.name();
    // The one place where the file counts as printed: once the spooler has accepted its job.
    result.done = true;
}

void say(const QString& programName, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName.toUtf8().constData(), message.c_str());
}

}  // namespace

int runReprint(const ProgramOptions& options, const QString& programName) {
    Settings settings;
    try {
        settings = loadSettings(options.configPath, processEnvironment());
    } catch (const std::exception& error) {
        say(programName, error.what());
        return kExitJobFailed;
    }
    bool allPrinted = true;
    for (const std::string& path : options.jobArguments) {
        BatchResult result;
        result.data = path;
        try {
            reprint(path, options, settings, result);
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
