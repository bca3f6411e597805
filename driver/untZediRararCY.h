#pragma once
// The hidden driver form: it owns the data lines and the wrap boxes, and its start timer runs
// the one print job of the process once the event loop is running.
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/DataLines.h"
#include "driver/FormOutput.h"
#include "driver/WrapBox.h"
#include "office/ArchiveFolder.h"
#include "office/ProgramOptions.h"
#include "office/Settings.h"

namespace appkit {
class Application;
}
namespace rk {
class Report;
}  // namespace rk

namespace zedi {

class LoadedDocument;

class TfrmZediRararCY : public QObject {
public:
    // options.jobArguments are argv[1..] of the classic call (path, delimiter carrier, quote
    // carrier); with a PDF path the document is written there instead of being printed or
    // previewed; --test-page prints the calibration sheet instead of a document. Each document
    // goes to out.
    TfrmZediRararCY(appkit::Application& application, ProgramOptions options, FormOutput& out);
    ~TfrmZediRararCY() override;

    DataLines MemoContent;  // the line store
    WrapBoxes wrapBoxes;    // mmoCustName, mmoContact, mmoIdentityNo
    QTimer tmrAutoPrint;    // 100 ms, single shot, started at creation

    // The whole job: load, pick report and output, output, clean up, delete the data file,
    // close. A failure ends the job with the error shown and the data file kept.
    void tmrAutoPrintTimer();
    // Raised by Close(): frees what the form holds of the job and ends the program.
    void FormClose();

    // Closing the driver form ends the program with this status.
    int exitStatus() const { return exitStatus_; }

private:
    void runJob();
    void runTestPage();
    // kind: the document's kind; a calibration sheet goes as its form's documents go (no data
    // lines: it is never previewed).
    void output(rk::Report& report, const DocumentKind& kind);
    void Close();

    appkit::Application& application_;
    ProgramOptions options_;
    FormOutput& out_;
    Settings settings_;
    // The job's document, read into MemoContent. The statement stays until the program ends;
    // its cells go right after output.
    std::unique_ptr<LoadedDocument> document_;
    // Where a printed document also goes, with the account it is filed under.
    std::optional<ArchiveFolder> archive_;
    Text fundAccount_;
    std::string documentKey_;                   // of the data file read: the request it is
    char16_t delimiter_ = u',', quote_ = u'"';  // of the data file read
    int exitStatus_ = 0;
};

}  // namespace zedi
