#pragma once
// Where the driver form's document goes once it is laid out. The form lays documents out from
// the data lines; the run it serves writes, previews or prints them.
#include <optional>
#include <string>

#include "driver/Text.h"
#include "office/ArchiveFolder.h"
#include "office/Settings.h"
#include "reports/CalibrationSheet.h"
#include "reports/DocumentKinds.h"

namespace rk {
class Report;
}

namespace zedi {

class DataLines;

// What the form knows of the job a document belongs to.
struct FormJob {
    const Settings& settings;
    const DataLines& lines;  // empty for a calibration sheet
    // Where a printed document also goes, with the account it is filed under.
    const std::optional<ArchiveFolder>& archive;
    const Text& fundAccount;
    // The key of the request the data file is (empty for a calibration sheet): the printed
    // job's key.
    const std::string& documentKey;
    // How the data file's record lines are split (its carriers').
    char16_t delimiter = u',';
    char16_t quote = u'"';
};

// The calibration sheet's destination and the offsets that move it on paper.
struct SheetDestination {
    std::string name;                     // "none" for a PDF
    std::optional<PaperOffsets> onPaper;  // none for a PDF
};

class FormOutput {
public:
    virtual ~FormOutput() = default;
    // Where a printed document also goes; nullopt: nowhere. Throws when the folder cannot take
    // a copy, before anything is printed.
    virtual std::optional<ArchiveFolder> archiveFolder(const Settings& settings) = 0;
    // kind: the document's kind, whose settings group it goes with; a calibration sheet goes
    // as its form's documents go.
    virtual void output(rk::Report& report, const DocumentKind& kind, const FormJob& job) = 0;
    // Where the calibration sheet of form goes: the spooler's default is asked for its name.
    virtual SheetDestination sheetDestination(const Settings& settings,
                                              const DocumentKind& form) = 0;
};

}  // namespace zedi
