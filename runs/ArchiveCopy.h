#pragma once
// The archive copy of a printed document: the designed pages as PDF/A, which record their kind
// and fund account. Rendered first into a file without a name, written and synced into the archive
// folder (without a name) right before the pages go to the spooler, and named once the spooler
// has them: a printing that fails leaves no copy, and a long batch keeps no file of the folder
// open for documents still waiting.
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "driver/CommandLine.h"
#include "driver/Text.h"
#include "office/ArchiveFolder.h"
#include "office/ProgramOptions.h"
#include "office/Settings.h"
#include "reportkit/core/Report.h"
#include "runs/UnnamedFile.h"

namespace zedi {

// The folder a printing run keeps its copies in: --archive-dir, else [General] archive_dir;
// none when neither is given. Throws JobError when the folder cannot be made or written.
std::optional<ArchiveFolder> openArchiveFolder(const ProgramOptions& options,
                                               const Settings& settings);

class PendingArchiveCopy {
public:
    // Renders the report as the PDF output does (no offsets, no background) into a file without
    // a name. Throws OutputError.
    PendingArchiveCopy(rk::Report& report, ReportKind kind, Text fundAccount);
    // It stays where it was made: the staged copy it holds is its own.
    PendingArchiveCopy(PendingArchiveCopy&&) = delete;
    PendingArchiveCopy& operator=(PendingArchiveCopy&&) = delete;
    // A copy staged but not named goes with it.
    ~PendingArchiveCopy();

    // Writes the copy into folder, synced, under no name yet. Throws JobError.
    void stage(const ArchiveFolder& folder);
    // Names the staged copy (see StagedArchiveCopy::nameNow); its path. Throws JobError.
    std::string name();

private:
    ReportKind kind_;
    Text fundAccount_;
    std::unique_ptr<rk::qt::UnnamedFile> pages_;
    std::optional<StagedArchiveCopy> staged_;
};

}  // namespace zedi
