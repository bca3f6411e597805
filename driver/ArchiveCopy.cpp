#include "driver/ArchiveCopy.h"

#include <QFile>
#include <cstring>
#include <limits>
#include <utility>

#include "driver/ArchiveName.h"
#include "driver/JobError.h"
#include "driver/WholeFile.h"
#include "reportkit/qt/PdfOutput.h"

namespace zedi {

std::optional<ArchiveFolder> openArchiveFolder(const ProgramOptions& options,
                                               const Settings& settings) {
    if (options.archiveDir) {
        return ArchiveFolder::open(*options.archiveDir, "--archive-dir");
    }
    if (settings.archiveDir) {
        return ArchiveFolder::open(*settings.archiveDir,
                                   "archive_dir in [General] of settings file " +
                                       settings.sourcePath.value_or(std::string()));
    }
    return std::nullopt;
}

PendingArchiveCopy::PendingArchiveCopy(rk::Report& report, ReportKind kind, Text fundAccount,
                                       QString scratchPath)
    : kind_(kind), fundAccount_(std::move(fundAccount)), scratch_(std::move(scratchPath)) {
    // The copy says what it is, so that it can be printed again; the pages for the printer
    // carry nothing of it.
    const auto kept = report.properties;
    report.properties = {{"kind", std::string(archiveKindName(kind_))},
                         {"fund_account", toUtf8(fundAccount_)}};
    try {
        rk::qt::writePdf(report, scratch_);
    } catch (...) {
        report.properties = kept;
        throw;
    }
    report.properties = kept;
}

PendingArchiveCopy::PendingArchiveCopy(PendingArchiveCopy&& other) noexcept
    : kind_(other.kind_),
      fundAccount_(std::move(other.fundAccount_)),
      scratch_(std::exchange(other.scratch_, QString())),
      staged_(std::move(other.staged_)) {
    other.staged_.reset();
}

PendingArchiveCopy::~PendingArchiveCopy() {
    if (!scratch_.isEmpty()) {
        QFile::remove(scratch_);
    }
}

void PendingArchiveCopy::stage(const ArchiveFolder& folder) {
    const WholeFile file = readWholeFile(QFile::encodeName(scratch_).toStdString(),
                                         std::numeric_limits<std::size_t>::max());
    if (!file.ok()) {
        throw JobError("cannot read the archive copy's pages: " +
                       std::string(std::strerror(file.error)));
    }
    staged_.emplace(folder.stage(file.bytes, archiveKindName(kind_), fundAccount_));
}

std::string PendingArchiveCopy::name() {
    if (!staged_) {
        throw JobError("the archive copy was never written");
    }
    return staged_->nameNow();
}

}  // namespace zedi
