#include "driver/untZediRararCY.h"

#include <QFile>
#include <QString>
#include <exception>
#include <new>
#include <utility>

#include "appkit/Application.h"
#include "driver/CommandLine.h"
#include "driver/FileIdentity.h"
#include "driver/ProgramOptions.h"
#include "reportkit/OutputError.h"
#include "reportkit/qt/PdfOutput.h"
#include "reportkit/qt/PreviewOutput.h"
#include "reportkit/qt/PrintOutput.h"
#include "reports/untZediRararJJJYDZD.h"
#include "reports/untZediRararJJZHQRS.h"

using namespace Qt::Literals::StringLiterals;

namespace zedi {

namespace {

// Runs the clean-up of a job step whether or not the step raised an error.
template <typename F>
class Finally {
public:
    explicit Finally(F f) : f_(std::move(f)) {}
    ~Finally() { f_(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    F f_;
};

}  // namespace

void TfrmZediRararCY::output(rk::Report& report) {
    if (pdfPath_) {
        // Written whole or not at all: no partial PDF under the target's name.
        rk::qt::writePdf(report, QFile::decodeName(QByteArray::fromStdString(*pdfPath_)));
    } else if (outputModeOf(MemoContent) == OutputMode::Preview) {
        // A printing from the preview that fails is told at once; the job then ends failed
        // unless a later printing from it succeeds.
        rk::qt::previewReport(report, &rk::qt::printReport,
                              [this](const QString& message) { application_.showError(message); });
    } else {
        rk::qt::printReport(report);
    }
}

TfrmZediRararCY::TfrmZediRararCY(appkit::Application& application,
                                 std::vector<std::string> jobArguments,
                                 std::optional<std::string> pdfPath)
    : application_(application),
      jobArguments_(std::move(jobArguments)),
      pdfPath_(std::move(pdfPath)) {
    setObjectName(u"frmZediRararCY"_s);
    tmrAutoPrint.setSingleShot(true);
    tmrAutoPrint.setInterval(100);
    QObject::connect(&tmrAutoPrint, &QTimer::timeout, this, [this] { tmrAutoPrintTimer(); });
    tmrAutoPrint.start();
}

TfrmZediRararCY::~TfrmZediRararCY() = default;

void TfrmZediRararCY::tmrAutoPrintTimer() {
    // Printing and the preview run the event loop inside the job: the job must not start again.
    tmrAutoPrint.stop();
    // A failure ends the job where it happened; the data file stays for the caller.
    try {
        runJob();
        exitStatus_ = kExitDone;
    } catch (const rk::ReportedOutputError&) {
        exitStatus_ = kExitJobFailed;  // its message was shown when it happened
    } catch (const std::bad_alloc&) {
        exitStatus_ = kExitJobFailed;
        application_.showError(u"Out of memory"_s);
    } catch (const std::exception& e) {
        exitStatus_ = kExitJobFailed;
        application_.showError(QString::fromUtf8(e.what()));
    } catch (...) {
        exitStatus_ = kExitJobFailed;
        application_.showError(u"Unexpected error"_s);
    }
    Close();
}

void TfrmZediRararCY::runJob() {
    // Nothing of the program shows but the progress or preview window and error boxes: the
    // driver form has no window at all.
    const JobArguments job = readJobArguments(jobArguments_);
    FileIdentity dataFile;
    MemoContent = DataLines::load(job.path, &dataFile);
    const std::ptrdiff_t lastLine = static_cast<std::ptrdiff_t>(MemoContent.count()) - 1;

    if (reportKindOf(MemoContent) == ReportKind::Statement) {
        statement_ = std::make_unique<TfrmZediRararJJJYDZD>(wrapBoxes);
        TfrmZediRararJJJYDZD& statement = *statement_;
        statement.FDelimiter = job.delimiter;
        statement.FQuoteChar = job.quote;
        statement.FBeginDate = MemoContent.line(2);
        statement.FEndDate = MemoContent.line(3);
        statement.FLines = &MemoContent;
        statement.FFirstLine = 4;
        statement.FLastLine = lastLine;
        const Finally cleanUp([&] {
            statement.FreeUpperCells();
            statement.FreeLowerCells();
            MemoContent.clear();
        });
        statement.CreateUpperCells();
        statement.CreateLowerCells();
        output(statement);
    } else {
        auto certificate = std::make_unique<TfrmZediRararJJZHQRS>(wrapBoxes);
        certificate->FDelimiter = job.delimiter;
        certificate->FQuoteChar = job.quote;
        certificate->FLines = &MemoContent;
        certificate->FFirstLine = 4;
        certificate->FLastLine = lastLine;
        const Finally cleanUp([&] {
            MemoContent.clear();
            certificate.reset();
        });
        output(*certificate);
    }

    // Only the file that was read is deleted, never a directory nor a file that another process
    // put in its place meanwhile (that is another document's data); a deletion that fails goes
    // unreported.
    removeIfSameFile(job.path, dataFile);
}

void TfrmZediRararCY::FormClose() {
    // The form goes with its close: what it still holds of the job (the statement) goes too.
    statement_.reset();
    // The driver form is the main form: closing it ends the program.
    application_.exit(exitStatus_);
}

void TfrmZediRararCY::Close() {
    FormClose();
}

}  // namespace zedi
