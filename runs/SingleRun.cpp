#include "runs/SingleRun.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appkit/Application.h"
#include "appkit/FailureMessage.h"
#include "driver/CommandLine.h"
#include "driver/DataLines.h"
#include "office/JobError.h"
#include "office/PrintPlan.h"
#include "office/StopSignals.h"
#include "reportkit/OutputError.h"
#include "reportkit/qt/PageBackground.h"
#include "reportkit/qt/PdfOutput.h"
#include "reportkit/qt/PreviewOutput.h"
#include "runs/ArchiveCopy.h"
#include "runs/MailRoom.h"
#include "runs/PlannedDestination.h"
#include "runs/PrintOutput.h"
#include "runs/PrintTarget.h"

namespace zedi {

namespace {

// From now on a stop signal that ends the run says what it leaves behind: the message (the
// signal's name its first part) and, where the run has a data file, that the data file is kept.
void noteForAStop(const QString& title, bool dataFile, MessageId id,
                  const std::vector<MessagePart>& rest = {}) {
    const std::string prefix = title.toStdString() + ": ";
    setStopNotice([&](const char* signal) {
        std::vector<MessagePart> parts{textPart(signal)};
        parts.insert(parts.end(), rest.begin(), rest.end());
        Message message(id, std::move(parts));
        return prefix + englishText(dataFile ? dataFileKept(std::move(message)) : message);
    });
}

}  // namespace

SingleRunOutput::SingleRunOutput(appkit::Application& application, const ProgramOptions& options)
    : application_(application), options_(options) {
    noteForAStop(application_.title(), !options_.testPage,
                 options_.pdfPath ? MessageId::StoppedBySignal : MessageId::StoppedBeforeSending);
}

std::optional<ArchiveFolder> SingleRunOutput::archiveFolder(const Settings& settings) {
    return openArchiveFolder(options_, settings);
}

rk::qt::PrintTarget SingleRunOutput::printTarget(const Settings& settings,
                                                 const DocumentKind& kind) const {
    return printTargetOf(PrintPlan(options_, settings, kind.name),
                         [this](const Message& warning) { application_.showWarning(warning); });
}

namespace {

// The document's kind as a word of the message that names it.
MessageId kindId(std::string_view kind) {
    if (kind == "statement") {
        return MessageId::KindStatement;
    }
    return kind == "certificate" ? MessageId::KindCertificate : MessageId::KindCalibrationSheet;
}

}  // namespace

void SingleRunOutput::output(rk::Report& report, const DocumentKind& kind, const FormJob& job) {
    const DocumentSettings& document = *job.settings.documentGroup(kind.name);
    if (options_.email) {
        mail(report, kind, job);
        return;
    }
    if (options_.pdfPath) {
        // Written whole or not at all: no partial PDF under the target's name. A PDF shows the
        // designed positions: the offsets are for paper.
        // The name is the bytes it was given, whatever the locale makes of them.
        const std::string& pdf = *options_.pdfPath;
        if (!options_.withBackground) {
            rk::qt::writePdf(report, pdf, rk::qt::ExistingFile::Replace, {}, nullptr,
                             customerFileMode(job.settings));
            return;
        }
        // For reading without the paper form: the form is drawn behind the values.
        if (!document.background) {
            throw JobError(
                Message(MessageId::NoBackgroundSet, {messagePart(Message(kindId(kind.name)))}));
        }
        const rk::qt::PageBackground background = rk::qt::PageBackground::load(
            QFile::decodeName(QByteArray::fromStdString(*document.background)));
        rk::qt::writePdf(report, pdf, rk::qt::ExistingFile::Replace, {}, &background,
                         customerFileMode(job.settings));
        return;
    }
    rk::qt::PrintTarget target = printTarget(job.settings, kind);
    target.handedOver = [this](const std::string& destination, int id) {
        const QString title = application_.title();
        if (id == 0) {
            noteForAStop(title, !options_.testPage, MessageId::StoppedWhileSending,
                         {textPart(destination)});
        } else {
            noteForAStop(title, !options_.testPage, MessageId::StoppedAfterSending,
                         {textPart(destination), textPart(std::to_string(id))});
        }
    };
    const bool preview = outputModeOf(job.lines) == OutputMode::Preview;
    if (!job.documentKey.empty()) {
        target.documentKey = job.documentKey;
        // Printed straight away, a document sent before by a run that could not tell how its
        // job ended is not sent again; from the preview every print is asked for, and
        // --print-again asks for it straight away.
        target.lookForEarlierJob = !preview && !options_.printAgain;
    }
    // The archive copy is on disk before the pages go to the spooler and takes its name once
    // the spooler has them: a printing that fails leaves none.
    const auto print = [target, &job, &kind](rk::Report& shown) {
        std::optional<PendingArchiveCopy> copy;
        if (job.archive) {
            copy.emplace(shown, kind.kind, job.fundAccount);
            copy->stage(*job.archive);
        }
        const rk::qt::PrintedJob printed = rk::qt::printReport(shown, target);
        if (copy) {
            copy->name();
        }
        return printed;
    };
    if (preview) {
        // A printing from the preview that fails is told at once; the job then ends failed
        // unless a later printing from it succeeds.
        // The preview shows the blank form behind the values; paper carries it already.
        // The failure is told from its message, kept as the printing raised it: the box says it
        // in the interface's language.
        std::optional<Message> failure;
        const auto printTellingWhy = [&print, &failure](rk::Report& shown) {
            try {
                return print(shown);
            } catch (const rk::OutputCancelled&) {
                throw;
            } catch (const std::exception& error) {
                failure = messageOf(error);
                throw;
            }
        };
        rk::qt::previewReport(
            report, printTellingWhy,
            [this, &failure](const QString& message) {
                application_.showError(failure ? *failure : verbatim(message.toStdString()));
            },
            document.background ? QFile::decodeName(QByteArray::fromStdString(*document.background))
                                : QString());
    } else {
        const rk::qt::PrintedJob printed = print(report);
        // As lp says it: the destination and the spooler's id of the job.
        if (options_.verbose && printed.jobId > 0) {
            std::printf("request id is %s-%d (1 file(s))\n", printed.destination.c_str(),
                        printed.jobId);
            std::fflush(stdout);
        }
    }
}

void SingleRunOutput::mail(rk::Report& report, const DocumentKind& kind, const FormJob& job) {
    MailRoom room(job.settings, {});
    std::optional<PendingArchiveCopy> copy;
    if (job.archive) {
        copy.emplace(report, kind.kind, job.fundAccount);
    }
    const MailedDocument sent = room.deliver(
        MailJob{report, kind.kind, job.lines, job.delimiter, job.quote, job.documentKey, 0,
                copy ? &*copy : nullptr, job.archive ? &*job.archive : nullptr},
        {});
    if (options_.verbose) {
        std::printf("sent to %s, Message-ID %s, queue id %s\n", sent.maskedAddress.c_str(),
                    sent.messageId.c_str(), sent.queueId.value_or("none").c_str());
        std::fflush(stdout);
    }
}

SheetDestination SingleRunOutput::sheetDestination(const Settings& settings,
                                                   const DocumentKind& form) {
    const PrintPlan plan(options_, settings, form.name);
    std::optional<std::string> destination = plan.destination();
    if (!options_.pdfPath && !destination) {
        destination = rk::qt::defaultDestinationName();
    }
    // A PDF shows the designed positions: the offsets are for paper only.
    std::optional<PaperOffsets> onPaper;
    if (!options_.pdfPath) {
        const DestinationPlan at = plan.at(*destination);
        onPaper = PaperOffsets{at.offsetXMm, at.offsetYMm};
    }
    return {destination.value_or("none"), onPaper};
}

}  // namespace zedi
