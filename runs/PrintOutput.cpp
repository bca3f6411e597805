#include "runs/PrintOutput.h"

#include <QCoreApplication>
#include <chrono>

#include "reportkit/OutputError.h"
#include "reportkit/qt/PdfOutput.h"
#include "reportkit/qt/PreviewOutput.h"
#include "reportkit/qt/PrintProgress.h"
#include "spooler/JobFollower.h"
#include "spooler/UnnamedFile.h"
#include "spooler/cups/CupsSubmit.h"

using namespace Qt::StringLiterals;

namespace rk::qt {

namespace {

[[noreturn]] void cancelled() {
    throw OutputCancelled("printing cancelled");
}

}  // namespace

void previewReport(Report& report) {
    previewReport(report, [](Report& shown) { return printReport(shown); });
}

std::string defaultDestinationName() {
    return CupsDestination::findDefault().name();
}

PrintedJob printReport(Report& report, const PrintTarget& target) {
    // Asked first, so that a missing printer is reported before any page is rendered.
    CupsDestination printer = target.destination ? CupsDestination::findNamed(*target.destination)
                                                 : CupsDestination::findDefault();
    const DestinationTuning tuning =
        target.tuningFor ? target.tuningFor(printer.name()) : DestinationTuning{};
    const std::optional<std::string> tray = target.inputSlot ? target.inputSlot : tuning.inputSlot;
    if (tray && target.warn) {
        if (const std::optional<std::string> warning = printer.unlistedTray(*tray)) {
            target.warn(*warning);
        }
    }

    // The spooler is handed the same PDF the PDF output writes: one rendering path for paper
    // and file, positions from the paper edge.
    UnnamedFile pages;
    const QString title = QString::fromStdU16String(report.title);

    PrintProgress progress(title, report.countedPages());
    const RenderResult rendered = writePdf(
        report, pages.file(), [&progress] { return progress.cancelled(); },
        [&progress](int page) { progress.setPage(page); },
        QPointF(tuning.offsetXMm, tuning.offsetYMm));
    // A cancelled printing sends nothing: part of a document on paper is worse than none.
    if (rendered.cancelled || progress.cancelled()) {
        cancelled();
    }
    // Nothing printed (the report declined): no job, so no blank sheet either.
    if (rendered.pages == 0) {
        return {printer.name(), 0};
    }
    const int job = printer.submitPdf(pages.file(), title.toStdString(), tray);
    if (target.waitSeconds <= 0) {
        return {printer.name(), job};
    }
    progress.setWaiting();
    bool cancelledWhileWaiting = false;
    const JobOutcome outcome = followJob(
        printer.name(), job, std::chrono::seconds(target.waitSeconds),
        [&] { return cancelledWhileWaiting = progress.cancelled(); },
        [] { QCoreApplication::processEvents(); });
    if (outcome.end == JobOutcome::End::Stopped) {
        if (cancelledWhileWaiting) {
            // Cancel while it waits cancels the job itself: what was asked for is no paper.
            printer.cancelJob(job);
            cancelled();
        }
        throw OutputError(OutputFault::StoppedWhileWaiting, {std::to_string(job)},
                          "cannot print: stopped while waiting for job " + std::to_string(job));
    }
    if (outcome.end == JobOutcome::End::Failed) {
        throw OutputError(outcome.fault, outcome.parts, outcome.message);
    }
    return {printer.name(), job};
}

}  // namespace rk::qt
