#include "driver/untZediRararCY.h"

#include <QFile>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "appkit/Application.h"
#include "appkit/CommandLineText.h"
#include "appkit/FailureMessage.h"
#include "driver/CommandLine.h"
#include "driver/LoadedDocument.h"
#include "office/DataFileLock.h"
#include "office/DataFileRemoval.h"
#include "office/DocumentKey.h"
#include "office/FileIdentity.h"
#include "office/JobError.h"
#include "office/MadeFrom.h"
#include "office/ProgramOptions.h"
#include "office/StopSignals.h"
#include "reportkit/OutputError.h"
#include "reportkit/core/Report.h"
#include "reportkit/qt/PdfOutput.h"
#include "reportkit/qt/QtTextMeasurer.h"
#include "reports/CalibrationSheet.h"
#include "reports/DocumentKinds.h"
#include "reports/JJJYDZDLayout.h"
#include "reports/JJZHQRSLayout.h"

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

void TfrmZediRararCY::output(rk::Report& report, const DocumentKind& kind) {
    out_.output(
        report, kind,
        FormJob{settings_, MemoContent, archive_, fundAccount_, documentKey_, delimiter_, quote_});
}

namespace {

// The faces of one form's labels and cells.
std::vector<rk::FontSpec> facesOf(std::initializer_list<std::span<const rk::LabelSpec>> tables,
                                  std::vector<rk::FontSpec> faces = {}) {
    for (const auto& table : tables) {
        for (const rk::LabelSpec& label : table) {
            const rk::FontSpec face{label.fontFamily, label.pointSize, label.bold};
            if (std::find(faces.begin(), faces.end(), face) == faces.end()) {
                faces.push_back(face);
            }
        }
    }
    return faces;
}

// The faces every form prints with, resolved on this thread while the start timer runs, which it
// otherwise waits out idle: the job's measuring and painting then find those font engines made.
// A face of one form alone waits for its form's document: each costs a run milliseconds, and a
// run prints one form.
void prepareFormFonts() {
    const std::vector<rk::FontSpec> certificate = facesOf({jjzhqrs::labels()});
    const std::vector<rk::FontSpec> statement =
        facesOf({jjjydzd::pageHeaderLabels(), jjjydzd::detailLabels()},
                {{jjjydzd::kDetailFontFamily, jjjydzd::kCellFontPoints}});
    const rk::qt::QtTextMeasurer measurer;
    for (const rk::FontSpec& face : certificate) {
        if (std::find(statement.begin(), statement.end(), face) != statement.end()) {
            measurer.advanceMm(face, u"0");
        }
    }
}

}  // namespace

TfrmZediRararCY::TfrmZediRararCY(appkit::Application& application, ProgramOptions options,
                                 FormOutput& out)
    : application_(application), options_(std::move(options)), out_(out) {
    setObjectName(u"frmZediRararCY"_s);
    // Until the settings are read only the command line says whether a box may wait for a click.
    application_.setErrorBox(!options_.noErrorBox);
    tmrAutoPrint.setSingleShot(true);
    tmrAutoPrint.setInterval(100);
    QObject::connect(&tmrAutoPrint, &QTimer::timeout, this, [this] { tmrAutoPrintTimer(); });
    tmrAutoPrint.start();
    // The fonts are made ready while the start timer runs, which the job otherwise waits out
    // idle; the Song face's program only where the program's own PDF writer writes the pages.
    QTimer::singleShot(0, this, [this] {
        application_.fontsReady();
        prepareFormFonts();
        if (!options_.withBackground) {
            rk::qt::preparePdfFont({u"宋体", 10});
        }
    });
}

TfrmZediRararCY::~TfrmZediRararCY() = default;

void TfrmZediRararCY::tmrAutoPrintTimer() {
    // Printing and the preview run the event loop inside the job: the job must not start again.
    tmrAutoPrint.stop();
    application_.fontsReady();
    // A failure ends the job where it happened; the data file stays for the caller, and the
    // message says so (a calibration sheet reads none, a run without a path has none, and a
    // path that names no file has none to keep).
    const auto kept = [this](Message message) {
        const bool noSuchFile = message.id() == MessageId::CannotOpenFileBecause &&
                                message.parts().size() == 2 &&
                                message.parts()[1].systemError == ENOENT;
        return options_.testPage || message.id() == MessageId::NoDataFileGiven || noSuchFile
                   ? message
                   : dataFileKept(std::move(message));
    };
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
        application_.showError(e.message());
    } catch (const rk::ReportedOutputError&) {
        exitStatus_ = kExitJobFailed;  // its message was shown when it happened
    } catch (const rk::OutputCancelled&) {
        // Whoever pressed Cancel knows: the caller reads why on standard error, and no box
        // asks the user to confirm what they just did.
        exitStatus_ = kExitJobFailed;
        std::fprintf(stderr, "%s: %s\n", application_.title().toUtf8().constData(),
                     englishText(kept(Message(MessageId::PrintingCancelled))).c_str());
        std::fflush(stderr);
    } catch (const std::bad_alloc&) {
        exitStatus_ = kExitJobFailed;
        application_.showError(kept(Message(MessageId::OutOfMemory)));
    } catch (const std::exception& e) {
        exitStatus_ = kExitJobFailed;
        application_.showError(kept(messageOf(e)));
    } catch (...) {
        exitStatus_ = kExitJobFailed;
        application_.showError(kept(Message(MessageId::UnexpectedError)));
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
        throw JobError(Message(MessageId::DataFileBusy));
    }
    // The data file is read into the line store and its form made, as for every document.
    document_ = std::make_unique<LoadedDocument>(MemoContent, wrapBoxes, job.path, job.delimiter,
                                                 job.quote);
    const DocumentKind& kind = document_->documentKind();
    const FileIdentity dataFile = document_->identity();
    documentKey_ = documentKey(document_->dataSha256(), document_->stamp(), std::nullopt);
    delimiter_ = job.delimiter;
    quote_ = job.quote;
    {
        // The statement's cells and the line store go whether or not output succeeded; the
        // statement stays until the program ends, the certificate goes with its job.
        const Finally cleanUp([&] {
            document_->freeOutputCells();
            MemoContent.clear();
            if (!kind.formOutlivesJob) {
                document_.reset();
            }
        });
        if (!options_.pdfPath) {
            // A folder that cannot take the copy fails the document before anything is printed.
            archive_ = out_.archiveFolder(settings_);
            fundAccount_ = fundAccountOf(MemoContent, kind.kind, job.delimiter, job.quote);
        }
        // A PDF records the data it was made from.
        rk::Report& form = document_->report();
        form.properties.emplace_back(kDataSha256Property, document_->dataSha256());
        output(form, kind);
    }

    // Only the file that was read is deleted, never a directory nor a file that another process
    // put in its place meanwhile (that is another document's data). One that stays would be
    // printed again by the next run: that is said, with its own exit status.
    if (auto kept = removeDataFile(job.path, dataFile)) {
        throw DataFileKept(std::move(*kept));
    }
    setStopNotice([title = application_.title().toStdString()](const char* signal) {
        return title + ": " + englishText(Message(MessageId::StoppedAfterDone, {textPart(signal)}));
    });
}

void TfrmZediRararCY::runTestPage() {
    // A form's sheet goes where that form's documents go, and names that destination: the
    // spooler's default is asked for its name first.
    const DocumentKind& form = documentKind(options_.testPageForm);
    const SheetDestination destination = out_.sheetDestination(settings_, form);
    const auto words = [](const std::u16string& english) {
        return QString::fromStdString(
                   appkit::commandLineText("Sheet",
                                           QString::fromStdU16String(english).toStdString()))
            .toStdU16String();
    };
    const SheetWords english;
    CalibrationSheet sheet(
        form.kind, destination.name, destination.onPaper,
        {words(english.sheet), words(english.destination), words(english.pdfOffset)});
    // With --with-background the sheet is drawn over the form's picture, as a document would be.
    output(sheet, form);
}

void TfrmZediRararCY::FormClose() {
    // The form goes with its close: what it still holds of the job (the statement) goes too.
    document_.reset();
    // The driver form is the main form: closing it ends the program.
    application_.exit(exitStatus_);
}

void TfrmZediRararCY::Close() {
    FormClose();
}

}  // namespace zedi
