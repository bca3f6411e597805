#include "runs/ArchiveCopy.h"

#include <QFile>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <utility>

#include "appkit/FailureMessage.h"
#include "office/JobError.h"
#include "office/WholeFile.h"
#include "reportkit/pdf/PdfFiles.h"
#include "reportkit/qt/PdfOutput.h"
#include "reports/DocumentKinds.h"

namespace zedi {

std::optional<ArchiveFolder> openArchiveFolder(const ProgramOptions& options,
                                               const Settings& settings) {
    if (options.archiveDir) {
        return ArchiveFolder::open(*options.archiveDir, "--archive-dir", longestKindName(),
                                   customerFileMode(settings));
    }
    if (settings.archiveDir) {
        return ArchiveFolder::open(*settings.archiveDir,
                                   "archive_dir in [General] of settings file " +
                                       settings.sourcePath.value_or(std::string()),
                                   longestKindName(), customerFileMode(settings));
    }
    return std::nullopt;
}

PendingArchiveCopy::PendingArchiveCopy(rk::Report& report, ReportKind kind, Text fundAccount)
    : kind_(kind),
      fundAccount_(std::move(fundAccount)),
      pages_(std::make_unique<rk::qt::UnnamedFile>()) {
    // The copy says what it is, so that it can be printed again; the pages for the printer
    // carry nothing of it.
    const auto kept = report.properties;
    report.properties = {{"kind", std::string(documentKind(kind_).name)},
                         {"fund_account", toUtf8(fundAccount_)}};
    try {
        rk::qt::writePdf(report, pages_->file(), {}, {}, {});
    } catch (...) {
        report.properties = kept;
        throw;
    }
    report.properties = kept;
}

PendingArchiveCopy::~PendingArchiveCopy() = default;

void PendingArchiveCopy::stage(const ArchiveFolder& folder) {
    QFile& pages = pages_->file();
    if (!pages.seek(0)) {
        throw JobError(Message(MessageId::ArchiveCopyUnreadable,
                               {textPart(pages.errorString().toStdString())}));
    }
    const QByteArray bytes = pages.readAll();
    if (pages.error() != QFileDevice::NoError) {
        throw JobError(Message(MessageId::ArchiveCopyUnreadable,
                               {textPart(pages.errorString().toStdString())}));
    }
    // The copy records a digest of its pages, so that a reprint prints only these pages as
    // they were written.
    std::string copy;
    try {
        copy = rk::pdf::pdfFiles().withPageDigest(
            std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::exception& error) {
        throw JobError(Message(MessageId::ArchiveCopyNotDigested, {messagePart(messageOf(error))}));
    }
    staged_.emplace(folder.stage(copy, documentKind(kind_).name, fundAccount_));
}

std::string PendingArchiveCopy::name() {
    if (!staged_) {
        throw JobError(Message(MessageId::ArchiveCopyNeverWritten));
    }
    return staged_->nameNow();
}

}  // namespace zedi
