#include "runs/Reprint.h"

#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "driver/Text.h"
#include "office/ArchiveName.h"
#include "office/BatchList.h"
#include "office/JobError.h"
#include "office/PrintChoice.h"
#include "office/Settings.h"
#include "office/WaitForPrinter.h"
#include "reportkit/pdf/PageShift.h"
#include "reportkit/pdf/PropertiesFile.h"
#include "reports/JJJYDZDLayout.h"
#include "reports/JJZHQRSLayout.h"
#include "spooler/JobFollower.h"
#include "spooler/UnnamedFile.h"
#include "spooler/cups/CupsSubmit.h"

namespace zedi {

namespace {

// The kind an archived copy records, or nothing when the file was not written by this program
// as a copy of a document. Throws JobError for a file that is not a readable PDF.
std::optional<ReportKind> archivedKindOf(const std::string& path) {
    const rk::pdf::PropertiesRead read = rk::pdf::readProperties(path);
    if (!read.readable) {
        if (read.error.empty()) {
            throw JobError(Message(MessageId::NotAReadablePdf, {textPart(path)}));
        }
        throw JobError(
            Message(MessageId::NotAReadablePdfBecause, {textPart(path), textPart(read.error)}));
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

void reprint(const std::string& path, const ProgramOptions& options, const Settings& settings,
             BatchResult& result) {
    const std::optional<ReportKind> kind = archivedKindOf(path);
    if (!kind) {
        throw JobError(Message(MessageId::NotAnArchiveCopy, {textPart(path)}));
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
    // Nothing of a reprint is left on disk: the moved pages live in a file without a name.
    rk::qt::UnnamedFile pages;
    const auto size = static_cast<qint64>(shifted.bytes.size());
    if (pages.file().write(shifted.bytes.data(), size) != size || !pages.file().seek(0)) {
        throw JobError(
            Message(MessageId::CannotPrint,
                    {messagePart(Message(MessageId::NoRoomForMovedPages,
                                         {textPart(pages.file().errorString().toStdString())}))}));
    }
    const std::string title =
        toUtf8(statement ? TextView(jjjydzd::kTitle) : TextView(jjzhqrs::kTitle));
    result.pages = shifted.pages;
    const int job = destination.submitPdf(pages.file(), title, inputSlot);
    result.job = job;
    result.output = destination.name();
    // The file counts as printed once the spooler has accepted its job, or with --wait once
    // the spooler reports the job completed.
    if (const int seconds = waitForPrinterSeconds(options, settings); seconds > 0) {
        const rk::qt::JobOutcome outcome = rk::qt::followJob(
            destination.name(), job, std::chrono::seconds(seconds), [] { return false; });
        result.jobState = outcome.state;
        if (outcome.end != rk::qt::JobOutcome::End::Completed) {
            throw rk::OutputError(outcome.fault, outcome.parts, outcome.message);
        }
    }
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
