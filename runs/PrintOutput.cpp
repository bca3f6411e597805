#include "runs/PrintOutput.h"

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reportkit/OutputError.h"
#include "reportkit/qt/PdfOutput.h"
#include "reportkit/qt/PrintProgress.h"
#include "runs/UnnamedFile.h"
#include "spooler/DestinationState.h"
#include "spooler/EarlierJob.h"
#include "spooler/JobEndWatch.h"
#include "spooler/JobFollower.h"
#include "spooler/Spooler.h"
#include "spooler/SpoolerFeed.h"

using namespace Qt::StringLiterals;

namespace rk::qt {

namespace {

[[noreturn]] void cancelled() {
    throw OutputCancelled("printing cancelled");
}

// Follows the job until the spooler reports it completed; throws as printReport says.
// ends is the printer's watch, made before the job was sent; it ends here. ours: the job was
// sent by this run; another run's job is never cancelled here, it is left to the spooler.
PrintedJob waitForJob(spooler::Destination& printer, int job, const PrintTarget& target,
                      PrintProgress& progress, spooler::JobEndWatch& ends, bool ours = true) {
    progress.setWaiting();
    bool cancelledWhileWaiting = false;
    const spooler::JobOutcome outcome = spooler::followJob(
        printer.name(), job, std::chrono::seconds(target.waitSeconds),
        [&] { return cancelledWhileWaiting = progress.cancelled(); },
        [] { QCoreApplication::processEvents(); }, &ends, ours);
    ends.end(printer);
    if (outcome.end == spooler::JobOutcome::End::Stopped) {
        if (cancelledWhileWaiting) {
            // Cancel while it waits cancels the job itself: what was asked for is no paper.
            if (ours) {
                printer.cancelJob(job);
            }
            cancelled();
        }
        throw OutputError(OutputFault::StoppedWhileWaiting, {std::to_string(job)},
                          "cannot print: stopped while waiting for job " + std::to_string(job));
    }
    if (outcome.end == spooler::JobOutcome::End::Failed ||
        outcome.end == spooler::JobOutcome::End::Unknown ||
        outcome.end == spooler::JobOutcome::End::Left) {
        throw spooler::SpoolerError(spooler::ErrorCode::Failed, *outcome.message);
    }
    return {printer.name(), job};
}

// The document went to the spooler in an earlier run: out already, or followed where it waits
// (whichever destination that is).
PrintedJob followEarlierJob(spooler::Destination& printer, const spooler::EarlierJob& earlier,
                            const PrintTarget& target, PrintProgress& progress) {
    const std::string& destination =
        earlier.destination.empty() ? printer.name() : earlier.destination;
    if (target.handedOver) {
        target.handedOver(destination, earlier.id);
    }
    const std::vector<zedi::MessagePart> parts = {zedi::textPart(destination),
                                                  zedi::textPart(std::to_string(earlier.id))};
    if (earlier.meaning == spooler::EarlierJobMeaning::Printed) {
        if (target.warn) {
            target.warn(zedi::Message(zedi::MessageId::PrintedEarlier, parts));
        }
        return {destination, earlier.id};
    }
    if (target.warn) {
        target.warn(zedi::Message(zedi::MessageId::HeldFromEarlierRun, parts));
    }
    std::unique_ptr<spooler::Destination> elsewhere;
    if (destination != printer.name()) {
        elsewhere = spooler::findNamed(destination);
    }
    spooler::Destination& there = elsewhere ? *elsewhere : printer;
    spooler::JobEndWatch ends(there);
    return waitForJob(there, earlier.id, target, progress, ends, false);
}

}  // namespace

std::string defaultDestinationName() {
    return spooler::findDefault()->name();
}

PrintedJob printReport(Report& report, const PrintTarget& target) {
    // One time for the document at the spooler, whatever number of requests it takes.
    spooler::setRequestTimeLimit(target.spoolerWaitSeconds);
    const auto spoolerDeadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(target.spoolerWaitSeconds);
    // Asked first, so that a missing printer is reported before any page is rendered.
    const std::unique_ptr<spooler::Destination> printer =
        target.find          ? target.find()
        : target.destination ? spooler::findNamed(*target.destination)
                             : spooler::findDefault();
    printer->limitRequests(spoolerDeadline);
    const DestinationTuning tuning =
        target.tuningFor ? target.tuningFor(printer->name()) : DestinationTuning{};
    const std::optional<std::string> tray = target.inputSlot ? target.inputSlot : tuning.inputSlot;
    if (tray && target.warn) {
        if (const std::optional<zedi::Message> warning = printer->unlistedTray(*tray)) {
            target.warn(*warning);
        }
    }

    const QString title = QString::fromStdU16String(report.title);
    PrintProgress progress(title, report.countedPages());
    if (target.waitSeconds > 0 && target.lookForEarlierJob && !target.documentKey.empty()) {
        if (const std::optional<spooler::EarlierJob> earlier =
                spooler::earlierJobOf(printer->jobsWithKey(target.documentKey))) {
            return followEarlierJob(*printer, *earlier, target, progress);
        }
    }

    // The spooler is handed the same PDF the PDF output writes: one rendering path for paper
    // and file, positions from the paper edge.
    UnnamedFile pages;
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
        return {printer->name(), 0};
    }
    // Made before the job exists: a spooler that keeps no history tells how the job ended only
    // to a subscriber that was there when it ended.
    std::optional<spooler::JobEndWatch> ends;
    if (target.waitSeconds > 0) {
        ends.emplace(*printer);
    }
    if (target.handedOver) {
        target.handedOver(printer->name(), 0);
    }
    int job = 0;
    try {
        // Sent through a restart of the spooler as a batch's documents are, within the same
        // time; the feed's connection is one of its own.
        spooler::SpoolerFeed feed(
            spooler::SpoolerFeed::Rules{1, 0, target.spoolerWaitSeconds, false},
            [&progress] { return progress.cancelled(); }, {});
        feed.spoolerAnswered();
        job = feed.submit(printer->name(), pages.descriptor(), title.toStdString(), tray,
                          target.documentKey);
        printer->limitRequests(std::chrono::steady_clock::time_point::max());
        if (target.handedOver) {
            target.handedOver(printer->name(), job);
        }
    } catch (const spooler::FeedStopped&) {
        printer->limitRequests(std::chrono::steady_clock::time_point::max());
        if (ends) {
            ends->end(*printer);
        }
        if (progress.cancelled()) {
            cancelled();
        }
        throw;
    } catch (...) {
        printer->limitRequests(std::chrono::steady_clock::time_point::max());
        if (ends) {
            ends->end(*printer);
        }
        throw;
    }
    if (!ends) {
        // The job is the spooler's now; but paper that will not come out until someone starts
        // the queue is said, or nobody looks.
        if (target.warn) {
            if (const std::optional<spooler::DestinationState> state =
                    spooler::destinationState(printer->name());
                state && state->printer == spooler::DestinationState::Printer::Stopped) {
                target.warn(zedi::Message(
                    zedi::MessageId::WaitsInStoppedQueue,
                    {zedi::messagePart(*spooler::troubleMessage(printer->name(), *state))}));
            }
        }
        return {printer->name(), job};
    }
    return waitForJob(*printer, job, target, progress, *ends);
}

}  // namespace rk::qt
