#include "driver/untZediRararCY.h"

#include <QFile>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "appkit/Application.h"
#include "driver/ArchiveCopy.h"
#include "driver/ArchiveName.h"
#include "driver/CommandLine.h"
#include "driver/DataFileRemoval.h"
#include "driver/EarlierOutput.h"
#include "driver/FileIdentity.h"
#include "driver/JobError.h"
#include "driver/PrintChoice.h"
#include "driver/ProgramOptions.h"
#include "driver/WaitForPrinter.h"
#include "office/DataFileLock.h"
#include "reportkit/OutputError.h"
#include "reportkit/qt/CupsSubmit.h"
#include "reportkit/qt/PageBackground.h"
#include "reportkit/qt/PdfOutput.h"
#include "reportkit/qt/PreviewOutput.h"
#include "reportkit/qt/PrintOutput.h"
#include "reportkit/qt/PrintTarget.h"
#include "reportkit/qt/QtTextMeasurer.h"
#include "reports/CalibrationSheet.h"
#include "reports/JJJYDZDLayout.h"
#include "reports/JJZHQRSLayout.h"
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

rk::qt::PrintTarget TfrmZediRararCY::printTarget(const DocumentSettings* document) const {
    const PrintChoice choice = choosePrinting(settings_, options_.printer, document);
    rk::qt::PrintTarget target;
    target.destination = choice.destination;
    target.inputSlot = choice.inputSlot;
    target.waitSeconds = waitForPrinterSeconds(options_, settings_);
    // The offsets are the printer's mechanics: they belong to the destination, whichever way
    // it was chosen.
    target.tuningFor = [settings = settings_](const std::string& destination) {
        rk::qt::DestinationTuning tuning;
        if (const PrinterSettings* printer = settings.printerNamed(destination)) {
            tuning.offsetXMm = printer->offsetXMm.value_or(0.0);
            tuning.offsetYMm = printer->offsetYMm.value_or(0.0);
            tuning.inputSlot = printer->inputSlot;
        }
        return tuning;
    };
    target.warn = [this](const std::string& warning) {
        application_.showWarning(QString::fromStdString(warning));
    };
    return target;
}

void TfrmZediRararCY::requireNamedDestination(const DocumentSettings* document) const {
    // A destination a settings file names is looked up first, so that when it does not exist
    // the message says which file and key to mend.
    const PrintChoice choice = choosePrinting(settings_, options_.printer, document);
    const std::string namedBy = namedBySettings(choice, settings_);
    if (namedBy.empty()) {
        return;
    }
    try {
        rk::qt::CupsDestination::findNamed(*choice.destination);
    } catch (const rk::NoSuchDestination& error) {
        throw rk::NoSuchDestination(error.what() + namedBy);
    }
}

void TfrmZediRararCY::output(rk::Report& report, const DocumentSettings* document,
                             const char* kind) {
    if (options_.pdfPath) {
        // Written whole or not at all: no partial PDF under the target's name. A PDF shows the
        // designed positions: the offsets are for paper.
        // The name is the bytes it was given, whatever the locale makes of them.
        const std::string& pdf = *options_.pdfPath;
        if (!options_.withBackground) {
            rk::qt::writePdf(report, pdf, rk::qt::ExistingFile::Replace);
            return;
        }
        // For reading without the paper form: the form is drawn behind the values.
        if (document == nullptr || !document->background) {
            throw JobError(std::string("no background picture is set for the ") + kind);
        }
        const rk::qt::PageBackground background = rk::qt::PageBackground::load(
            QFile::decodeName(QByteArray::fromStdString(*document->background)));
        rk::qt::writePdf(report, pdf, rk::qt::ExistingFile::Replace, {}, &background);
        return;
    }
    const rk::qt::PrintTarget target = printTarget(document);
    // The archive copy is on disk before the pages go to the spooler and takes its name once
    // the spooler has them: a printing that fails leaves none.
    const auto print = [this, target, document](rk::Report& shown) {
        requireNamedDestination(document);
        std::optional<PendingArchiveCopy> copy;
        if (archive_) {
            copy.emplace(shown, reportKindOf(MemoContent), fundAccount_);
            copy->stage(*archive_);
        }
        const rk::qt::PrintedJob printed = rk::qt::printReport(shown, target);
        if (copy) {
            copy->name();
        }
        return printed;
    };
    if (document != nullptr && outputModeOf(MemoContent) == OutputMode::Preview) {
        // A printing from the preview that fails is told at once; the job then ends failed
        // unless a later printing from it succeeds.
        // The preview shows the blank form behind the values; paper carries it already.
        rk::qt::previewReport(
            report, print, [this](const QString& message) { application_.showError(message); },
            document->background
                ? QFile::decodeName(QByteArray::fromStdString(*document->background))
                : QString());
    } else {
        print(report);
    }
}

namespace {

// The forms' fonts resolved on this thread while the start timer runs, which it otherwise
// waits out idle: the job's measuring and painting then find their font engines made.
void prepareFormFonts() {
    std::vector<rk::FontSpec> faces;
    auto add = [&faces](const rk::LabelSpec& label) {
        const rk::FontSpec face{label.fontFamily, label.pointSize, label.bold};
        if (std::find(faces.begin(), faces.end(), face) == faces.end()) {
            faces.push_back(face);
        }
    };
    for (const auto& table :
         {jjzhqrs::labels(), jjjydzd::pageHeaderLabels(), jjjydzd::detailLabels()}) {
        std::for_each(table.begin(), table.end(), add);
    }
    faces.push_back({jjjydzd::kDetailFontFamily, jjjydzd::kCellFontPoints});
    const rk::qt::QtTextMeasurer measurer;
    for (const rk::FontSpec& face : faces) {
        measurer.advanceMm(face, u"0");
    }
}

}  // namespace

TfrmZediRararCY::TfrmZediRararCY(appkit::Application& application, ProgramOptions options)
    : application_(application), options_(std::move(options)) {
    setObjectName(u"frmZediRararCY"_s);
    // Until the settings are read only the command line says whether a box may wait for a click.
    application_.setErrorBox(!options_.noErrorBox);
    tmrAutoPrint.setSingleShot(true);
    tmrAutoPrint.setInterval(100);
    QObject::connect(&tmrAutoPrint, &QTimer::timeout, this, [this] { tmrAutoPrintTimer(); });
    tmrAutoPrint.start();
    QTimer::singleShot(0, this, [this] {
        application_.fontsReady();
        prepareFormFonts();
    });
}

TfrmZediRararCY::~TfrmZediRararCY() = default;

void TfrmZediRararCY::tmrAutoPrintTimer() {
    // Printing and the preview run the event loop inside the job: the job must not start again.
    tmrAutoPrint.stop();
    application_.fontsReady();
    // A failure ends the job where it happened; the data file stays for the caller.
    try {
        // Every run reads the settings file, and a fault in it ends the run before anything
        // else happens.
        settings_ = loadSettings(options_.configPath, processEnvironment());
        application_.setErrorBox(!options_.noErrorBox && settings_.errorBox.value_or(true));
        if (options_.testPage) {
            runTestPage();
        } else {
            runJob();
        }
        exitStatus_ = kExitDone;
    } catch (const DataFileKept& e) {
        exitStatus_ = kExitDataFileKept;
        application_.showError(QString::fromUtf8(e.what()));
    } catch (const rk::ReportedOutputError&) {
        exitStatus_ = kExitJobFailed;  // its message was shown when it happened
    } catch (const rk::OutputCancelled&) {
        // Whoever pressed Cancel knows: the caller reads why on standard error, and no box
        // asks the user to confirm what they just did.
        exitStatus_ = kExitJobFailed;
        std::fprintf(stderr, "%s: printing cancelled; the data file is kept\n",
                     application_.title().toUtf8().constData());
        std::fflush(stderr);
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
    const JobArguments job = readJobArguments(options_.jobArguments);
    // Held until the data file is gone: a batch or another single run that meets the file
    // meanwhile leaves it alone.
    const DataFileLock lock(job.path);
    if (lock.state() == DataFileLock::State::Busy) {
        throw JobError("the data file is being printed by another run");
    }
    FileIdentity dataFile;
    std::string dataSha256;
    MemoContent = DataLines::load(job.path, &dataFile, &dataSha256);
    // A PDF records the data it was made from.
    const std::pair<std::string, std::string> madeFrom{kDataSha256Property, dataSha256};
    const std::ptrdiff_t lastLine = static_cast<std::ptrdiff_t>(MemoContent.count()) - 1;
    if (!options_.pdfPath) {
        // A folder that cannot take the copy fails the document before anything is printed.
        archive_ = openArchiveFolder(options_, settings_);
        fundAccount_ =
            fundAccountOf(MemoContent, reportKindOf(MemoContent), job.delimiter, job.quote);
    }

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
        statement.properties.push_back(madeFrom);
        output(statement, &settings_.statement, "statement");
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
        certificate->properties.push_back(madeFrom);
        output(*certificate, &settings_.certificate, "certificate");
    }

    // Only the file that was read is deleted, never a directory nor a file that another process
    // put in its place meanwhile (that is another document's data). One that stays would be
    // printed again by the next run: that is said, with its own exit status.
    if (const auto kept = deleteDataFile(job.path, dataFile)) {
        throw DataFileKept(*kept);
    }
}

void TfrmZediRararCY::runTestPage() {
    // A form's sheet goes where that form's documents go, and names that destination: the
    // spooler's default is asked for its name first.
    const bool statement = options_.testPageForm == ProgramOptions::Form::Statement;
    const DocumentSettings& form = statement ? settings_.statement : settings_.certificate;
    rk::qt::PrintTarget target = printTarget(&form);
    if (!options_.pdfPath && !target.destination) {
        target.destination = rk::qt::defaultDestinationName();
    }
    // A PDF shows the designed positions: the offsets are for paper only.
    std::optional<PaperOffsets> onPaper;
    if (!options_.pdfPath) {
        const rk::qt::DestinationTuning tuning = target.tuningFor(*target.destination);
        onPaper = PaperOffsets{tuning.offsetXMm, tuning.offsetYMm};
    }
    CalibrationSheet sheet(statement ? CalibrationForm::Statement : CalibrationForm::Certificate,
                           target.destination.value_or("none"), onPaper);
    // With --with-background the sheet is drawn over the form's picture, as a document would be.
    output(sheet, &form, statement ? "statement" : "certificate");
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
