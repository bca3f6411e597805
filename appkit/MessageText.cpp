#include "appkit/MessageText.h"

#include <locale.h>
#include <QCoreApplication>
#include <QLocale>
#include <array>
#include <cstring>

using namespace Qt::StringLiterals;

namespace appkit {

namespace {

constexpr std::size_t kIds = static_cast<std::size_t>(zedi::MessageId::Count);

// Each message's English form in the order of its id, as the catalogue knows it (context
// "JobMessage"): the translations are looked up by these texts.
constexpr auto kCatalogue = std::to_array<const char*>({
    QT_TRANSLATE_NOOP("JobMessage", "%1"),                         // Verbatim
    QT_TRANSLATE_NOOP("JobMessage", "Out of memory"),              // OutOfMemory
    QT_TRANSLATE_NOOP("JobMessage", "Unexpected error"),           // UnexpectedError
    QT_TRANSLATE_NOOP("JobMessage", "%1; the data file is kept"),  // DataFileKept
    QT_TRANSLATE_NOOP("JobMessage", "Cannot open file "),          // NoDataFileGiven
    QT_TRANSLATE_NOOP("JobMessage", "Cannot open file %1"),        // CannotOpenFile
    QT_TRANSLATE_NOOP("JobMessage", "Cannot open file %1: %2"),    // CannotOpenFileBecause
    QT_TRANSLATE_NOOP("JobMessage", "not a regular file"),         // NotARegularFile
    QT_TRANSLATE_NOOP("JobMessage", "is a folder"),                // IsAFolder
    QT_TRANSLATE_NOOP("JobMessage", "Data file holds a NUL byte in line %1"),  // NulByteInLine
    QT_TRANSLATE_NOOP("JobMessage", "Text exceeds memo capacity"),  // TextExceedsMemoCapacity
    QT_TRANSLATE_NOOP("JobMessage",
                      "the document is out, but its data file could not be deleted: %1; do not "
                      "print it again"),                                      // DataFileNotDeleted
    QT_TRANSLATE_NOOP("JobMessage", "settings file %1: cannot be read: %2"),  // SettingsUnreadable
    QT_TRANSLATE_NOOP("JobMessage", "larger than 1 MiB"),              // SettingsLargerThanLimit
    QT_TRANSLATE_NOOP("JobMessage", "settings file %1, line %2: %3"),  // SettingsFaultOnLine
    QT_TRANSLATE_NOOP("JobMessage", "settings file %1, line %2, %3: %4"),  // SettingsFaultAt
    QT_TRANSLATE_NOOP("JobMessage", "not a group, key or comment"),        // NotAGroupKeyOrComment
    QT_TRANSLATE_NOOP("JobMessage", "holds a NUL byte"),                   // HoldsANulByte
    QT_TRANSLATE_NOOP("JobMessage", "unknown group"),                      // UnknownGroup
    QT_TRANSLATE_NOOP("JobMessage", "the destination name is empty"),      // DestinationNameEmpty
    QT_TRANSLATE_NOOP("JobMessage", "the value is empty"),                 // ValueEmpty
    QT_TRANSLATE_NOOP("JobMessage", "the quoted value has no closing quote"),  // NoClosingQuote
    QT_TRANSLATE_NOOP("JobMessage", "text follows the closing quote"),  // TextAfterClosingQuote
    QT_TRANSLATE_NOOP("JobMessage", "given twice (lines %1 and %2)"),   // GivenTwice
    QT_TRANSLATE_NOOP("JobMessage", "\"%1\" is not a number"),          // NotANumber
    QT_TRANSLATE_NOOP("JobMessage", "%1 is beyond ±20 mm"),             // BeyondTwentyMm
    QT_TRANSLATE_NOOP("JobMessage", "\"%1\" is neither yes nor no"),    // NeitherYesNorNo
    QT_TRANSLATE_NOOP("JobMessage",
                      "\"%1\" is not a whole number from %2 to %3"),  // NotAWholeNumberFromTo
    QT_TRANSLATE_NOOP("JobMessage",
                      "\"%1\" is not a file mode of read and write bits that "
                      "keeps the owner's (0600 to 0666)"),  // NotAFileMode
    QT_TRANSLATE_NOOP(
        "JobMessage",
        "preview needs a display; --pdf FILE writes the document without one"),  // PreviewNeedsDisplay
    QT_TRANSLATE_NOOP("JobMessage", "Cannot write the PDF file %1: %2"),         // CannotWritePdf
    QT_TRANSLATE_NOOP("JobMessage", "PDF file %1 already exists"),               // PdfExists
    QT_TRANSLATE_NOOP("JobMessage",
                      "PDF file %1 is already the output of %2"),       // PdfAlreadyOutputOf
    QT_TRANSLATE_NOOP("JobMessage", "cannot load the PDF reader: %1"),  // PdfReaderUnavailable
    QT_TRANSLATE_NOOP("JobMessage", "no background picture is set for the %1"),  // NoBackgroundSet
    QT_TRANSLATE_NOOP("JobMessage",
                      "cannot read the background picture %1: %2"),       // BackgroundUnreadable
    QT_TRANSLATE_NOOP("JobMessage", "certificate"),                       // KindCertificate
    QT_TRANSLATE_NOOP("JobMessage", "statement"),                         // KindStatement
    QT_TRANSLATE_NOOP("JobMessage", "calibration sheet"),                 // KindCalibrationSheet
    QT_TRANSLATE_NOOP("JobMessage", "printing cancelled"),                // PrintingCancelled
    QT_TRANSLATE_NOOP("JobMessage", "cannot print: %1"),                  // CannotPrint
    QT_TRANSLATE_NOOP("JobMessage", "the print spooler is not running"),  // SpoolerNotRunning
    QT_TRANSLATE_NOOP("JobMessage",
                      "cannot load the print spooler's module: %1"),  // SpoolerModuleUnavailable
    QT_TRANSLATE_NOOP("JobMessage", "no printer is installed"),       // NoPrinterInstalled
    QT_TRANSLATE_NOOP("JobMessage", "no default printer is set"),     // NoDefaultPrinter
    QT_TRANSLATE_NOOP("JobMessage",
                      "no printer named \"%1\"; lpstat -p lists the printers"),  // NoPrinterNamed
    QT_TRANSLATE_NOOP(
        "JobMessage",
        "no printer named \"%1\" (named by %2 in %3); lpstat -p lists the printers"),  // NoPrinterNamedBy
    QT_TRANSLATE_NOOP("JobMessage", "printer \"%1\" refused the job: %2"),             // JobRefused
    QT_TRANSLATE_NOOP("JobMessage", "the print spooler does not answer"),  // SpoolerDoesNotAnswer
    QT_TRANSLATE_NOOP("JobMessage",
                      "the print spooler closed the connection"),  // SpoolerClosedConnection
    QT_TRANSLATE_NOOP("JobMessage",
                      "no room for the rendered pages: %1"),             // NoRoomForRenderedPages
    QT_TRANSLATE_NOOP("JobMessage", "no room for the moved pages: %1"),  // NoRoomForMovedPages
    QT_TRANSLATE_NOOP("JobMessage",
                      "stopped while waiting for job %1"),  // StoppedWhileWaitingForJob
    QT_TRANSLATE_NOOP("JobMessage", "stopped while the spooler was asked"),   // StoppedWhileAsking
    QT_TRANSLATE_NOOP("JobMessage", "stopped before the spooler was asked"),  // StoppedBeforeAsking
    QT_TRANSLATE_NOOP("JobMessage", "printer \"%1\" did not print job %2: %3"),  // JobNotPrinted
    QT_TRANSLATE_NOOP("JobMessage", "not completed after %1 s"),             // NotCompletedAfter
    QT_TRANSLATE_NOOP("JobMessage", "the spooler no longer knows the job"),  // JobNoLongerKnown
    QT_TRANSLATE_NOOP("JobMessage",
                      "printer \"%1\" is no longer at the spooler"),  // DestinationGone
    QT_TRANSLATE_NOOP("JobMessage",
                      "cannot read the rendered pages: %1"),  // RenderedPagesUnreadable
    QT_TRANSLATE_NOOP("JobMessage",
                      "the spooler does not tell the state of job %1: %2"),  // JobStateUnknown
    QT_TRANSLATE_NOOP("JobMessage",
                      "the spooler does not list its jobs: %1"),  // SpoolerListsNoJobs
    QT_TRANSLATE_NOOP("JobMessage",
                      "job %1-%2 of an earlier run has not completed after %3 s; it is left "
                      "waiting on printer \"%1\", not cancelled"),  // EarlierJobStillWaiting
    QT_TRANSLATE_NOOP("JobMessage",
                      "cannot use the archive folder %1 (%2): %3"),  // ArchiveFolderUnusable
    QT_TRANSLATE_NOOP("JobMessage", "not a folder"),                 // NotAFolder
    QT_TRANSLATE_NOOP("JobMessage", "the copy is named already"),    // ArchiveCopyNamedAlready
    QT_TRANSLATE_NOOP("JobMessage", "the copy's file is not open"),  // ArchiveCopyNotOpen
    QT_TRANSLATE_NOOP("JobMessage",
                      "every name for this document and second is taken"),  // EveryArchiveNameTaken
    QT_TRANSLATE_NOOP("JobMessage",
                      "cannot read the archive copy's pages: %1"),  // ArchiveCopyUnreadable
    QT_TRANSLATE_NOOP("JobMessage",
                      "the archive copy was never written"),           // ArchiveCopyNeverWritten
    QT_TRANSLATE_NOOP("JobMessage", "%1 is not a readable PDF file"),  // NotAReadablePdf
    QT_TRANSLATE_NOOP("JobMessage", "%1 is not a readable PDF file: %2"),  // NotAReadablePdfBecause
    QT_TRANSLATE_NOOP("JobMessage",
                      "%1 is not an archive copy written by this program"),  // NotAnArchiveCopy
    QT_TRANSLATE_NOOP("JobMessage",
                      "the data file is being printed by another run"),  // DataFileBusy
    QT_TRANSLATE_NOOP("JobMessage", "not completed after %1 s; %2"),     // NotCompletedAfterBecause
    QT_TRANSLATE_NOOP("JobMessage",
                      "printer \"%1\" may have printed job %2: %3; look at the paper, or ask the "
                      "spooler (lpstat -W completed -o %1)"),  // MayHavePrinted
    QT_TRANSLATE_NOOP("JobMessage",
                      "the spooler could not be asked for %1 s (%2)"),  // SpoolerNotAskedFor
    QT_TRANSLATE_NOOP("JobMessage",
                      "stopped while waiting for the spooler"),    // StoppedWhileWaitingForSpooler
    QT_TRANSLATE_NOOP("JobMessage", "printer \"%1\" is stopped"),  // PrinterStopped
    QT_TRANSLATE_NOOP("JobMessage", "printer \"%1\" is stopped: %2"),  // PrinterStoppedBecause
    QT_TRANSLATE_NOOP("JobMessage", "printer \"%1\" is not accepting jobs"),  // PrinterNotAccepting
    QT_TRANSLATE_NOOP("JobMessage",
                      "printer \"%1\" is not accepting jobs: %2"),  // PrinterNotAcceptingBecause
    QT_TRANSLATE_NOOP("JobMessage", "printer \"%1\" is printing"),  // PrinterPrinting
    QT_TRANSLATE_NOOP("JobMessage", "printer \"%1\" is printing: %2"),  // PrinterPrintingBecause
    QT_TRANSLATE_NOOP("JobMessage", "printer \"%1\" is idle"),          // PrinterIdle
    QT_TRANSLATE_NOOP("JobMessage", "printer \"%1\" is idle: %2"),      // PrinterIdleBecause
    QT_TRANSLATE_NOOP("JobMessage",
                      "cannot digest the archive copy's pages: %1"),  // ArchiveCopyNotDigested
    QT_TRANSLATE_NOOP("JobMessage", "%1 is not a regular file"),      // CopyNotARegularFile
    QT_TRANSLATE_NOOP("JobMessage",
                      "%1 is larger than any archive copy can be (%2 bytes)"),  // CopyLargerThanAny
    QT_TRANSLATE_NOOP(
        "JobMessage",
        "%1 is encrypted: no archive copy written by this program is"),  // CopyEncrypted
    QT_TRANSLATE_NOOP(
        "JobMessage",
        "%1 carries no page digest: it was archived by an older version"),  // CopyWithoutDigest
    QT_TRANSLATE_NOOP("JobMessage",
                      "%1 has %2 pages, more than a %3 can have (%4)"),  // CopyHasTooManyPages
    QT_TRANSLATE_NOOP("JobMessage",
                      "%1 was changed after it was archived: it does not have the %2 pages it "
                      "records"),  // CopyChangedSinceArchived
    QT_TRANSLATE_NOOP(
        "JobMessage",
        "%1 is larger than any archive copy of 1 page can be (%2 bytes)"),  // CopyLargerThanOnePage
    QT_TRANSLATE_NOOP(
        "JobMessage",
        "%1 is larger than any archive copy of %2 pages can be (%3 bytes)"),  // CopyLargerThanPages
    QT_TRANSLATE_NOOP("JobMessage", "%1 was changed while it was read"),  // CopyChangedWhileRead
    QT_TRANSLATE_NOOP("JobMessage",
                      "cannot read the results file %1: %2"),  // ResultsFileUnreadable
    QT_TRANSLATE_NOOP("JobMessage", "cannot open the results file %1: %2"),  // ResultsFileNotOpen
    QT_TRANSLATE_NOOP("JobMessage",
                      "the results file %1 is not a plain file"),  // ResultsFileNotPlain
    QT_TRANSLATE_NOOP(
        "JobMessage",
        "the results file %1 is a symbolic link: name the file itself"),  // ResultsFileIsLink
    QT_TRANSLATE_NOOP(
        "JobMessage",
        "the results file %1 holds more than result lines: %2"),  // ResultsFileHoldsMore
    QT_TRANSLATE_NOOP("JobMessage",
                      "line %1 is not a result line of this program"),  // NotAResultLine
    QT_TRANSLATE_NOOP("JobMessage",
                      "cannot write the results file %1: %2"),  // ResultsFileNotWritten
    QT_TRANSLATE_NOOP("JobMessage",
                      "cannot write the results file %1 to the disk: %2"),  // ResultsFileNotOnDisk
    QT_TRANSLATE_NOOP(
        "JobMessage",
        "--shard=slurm needs %1 (run it as a task of an array job)"),  // ShardNeedsSlurmVariable
    QT_TRANSLATE_NOOP("JobMessage", "%1 is not a task number: %2"),    // NotATaskNumber
    QT_TRANSLATE_NOOP("JobMessage", "SLURM_ARRAY_TASK_STEP is not a step: %1"),  // NotATaskStep
    QT_TRANSLATE_NOOP("JobMessage",
                      "SLURM_ARRAY_TASK_COUNT must be from 1 to %1: %2"),  // TaskCountOutOfRange
    QT_TRANSLATE_NOOP(
        "JobMessage",
        "SLURM_ARRAY_TASK_ID %1 is not one of the array's tasks (SLURM_ARRAY_TASK_MIN %2, "
        "SLURM_ARRAY_TASK_COUNT %3)"),  // NotATaskOfTheArray
    QT_TRANSLATE_NOOP(
        "JobMessage",
        "SLURM_ARRAY_TASK_ID %1 is not one of the array's tasks (SLURM_ARRAY_TASK_MIN %2, "
        "SLURM_ARRAY_TASK_COUNT %3, SLURM_ARRAY_TASK_STEP %4)"),  // NotATaskOfTheSteppedArray
    QT_TRANSLATE_NOOP("JobMessage",
                      "--shard needs K/N with 1 <= K <= N <= %1, or slurm: %2"),  // ShardNeedsKOfN
    QT_TRANSLATE_NOOP("JobMessage",
                      "--email needs [Mail] %1 in the settings file"),  // MailSettingMissing
    QT_TRANSLATE_NOOP("JobMessage",
                      "settings file [Mail] %1: %2"),  // MailSettingWrong
    QT_TRANSLATE_NOOP("JobMessage",
                      "the mail password file %1 may be read by others; make it its owner's alone "
                      "(chmod 600)"),  // PasswordFileOpenToOthers
    QT_TRANSLATE_NOOP("JobMessage",
                      "cannot read the mail password file %1: %2"),  // PasswordFileUnreadable
    QT_TRANSLATE_NOOP("JobMessage",
                      "the customer record has no valid e-mail address: \"%1\""),  // NoEmailAddress
    QT_TRANSLATE_NOOP("JobMessage",
                      "the attachment's password ([Mail] password_rule) has fewer than 6 "
                      "characters"),  // AttachmentPasswordShort
    QT_TRANSLATE_NOOP("JobMessage",
                      "the mail server refused the message to %1: %2"),  // MailRefused
    QT_TRANSLATE_NOOP(
        "JobMessage",
        "the mail server did not take the message to %1 within %2 s: %3"),  // MailNotTaken
    QT_TRANSLATE_NOOP("JobMessage",
                      "cannot reach the mail server %1: %2"),  // MailServerUnreachable
    QT_TRANSLATE_NOOP("JobMessage",
                      "the mail server %1 cannot be used: %2"),  // MailServerUnusable
    QT_TRANSLATE_NOOP("JobMessage",
                      "cannot load the mail module: %1"),  // MailModuleUnavailable
    QT_TRANSLATE_NOOP("JobMessage",
                      "cannot write to standard output: %1"),  // CannotWriteStandardOutput
    QT_TRANSLATE_NOOP("JobMessage",
                      "printer \"%1\" printed this document (job %1-%2); it is not printed "
                      "again"),  // PrintedEarlier
    QT_TRANSLATE_NOOP(
        "JobMessage",
        "printer \"%1\" holds this document from an earlier run (job %1-%2); that job "
        "is followed instead of printing it again"),  // HeldFromEarlierRun
    QT_TRANSLATE_NOOP(
        "JobMessage",
        "%1; the document waits there and prints once the queue is started"),  // WaitsInStoppedQueue
    QT_TRANSLATE_NOOP("JobMessage",
                      "the PPD of %1 lists no tray \"%2\" (its trays: %3); the job is sent all the "
                      "same"),  // TrayNotListed
    QT_TRANSLATE_NOOP("JobMessage",
                      "the PPD of %1 lists no tray \"%2\" (it lists none); the job is sent all the "
                      "same"),  // TrayNotListedNone
    QT_TRANSLATE_NOOP("JobMessage",
                      "the customer record on line %1 is cut off: it gives %2 of the %3 fields "
                      "its form reads"),                                // CutOffRecord
    QT_TRANSLATE_NOOP("JobMessage", "unknown key (it belongs in %1)"),  // UnknownKeyBelongsIn
    QT_TRANSLATE_NOOP("JobMessage",
                      "unknown key (the keys of this group: %1)"),  // UnknownKeyKeysHere
    QT_TRANSLATE_NOOP(
        "JobMessage",
        "the open-file limit (%1 files) leaves room for %2 of %3 jobs at once"),  // WorkersCutToOpenFileLimit
    QT_TRANSLATE_NOOP("JobMessage", "stopped by %1"),                             // StoppedBySignal
    QT_TRANSLATE_NOOP("JobMessage",
                      "stopped by %1: nothing was sent to the spooler"),  // StoppedBeforeSending
    QT_TRANSLATE_NOOP("JobMessage",
                      "stopped by %1 while the document was sent to printer \"%2\": the spooler "
                      "may hold a job of it (lpstat -W all -o %2)"),  // StoppedWhileSending
    QT_TRANSLATE_NOOP("JobMessage",
                      "stopped by %1 after printer \"%2\" took the document as job %3, which may "
                      "still print: look the job up (lpstat -W all -o %2) before printing the data "
                      "file again"),  // StoppedAfterSending
    QT_TRANSLATE_NOOP("JobMessage",
                      "stopped by %1 after the document was done"),  // StoppedAfterDone
});
// A text missing from the list would move every later one onto the wrong id.
static_assert(kCatalogue.size() == kIds);

// An error number's text in the interface's language, as the C library's own catalogue has it.
QString systemErrorText(const zedi::MessagePart& part) {
    const QByteArray name = QLocale().name().toLatin1() + ".UTF-8";
    locale_t language = newlocale(LC_MESSAGES_MASK, name.constData(), nullptr);
    if (language == nullptr) {
        return QString::fromUtf8(part.text);
    }
    const QString text = QString::fromUtf8(strerror_l(part.systemError, language));
    freelocale(language);
    return text;
}

QString partText(const zedi::MessagePart& part) {
    if (part.message) {
        return translatedMessage(*part.message);
    }
    if (part.systemError != 0) {
        return systemErrorText(part);
    }
    return QString::fromUtf8(part.text);
}

}  // namespace

const char* catalogueForm(zedi::MessageId id) {
    const auto index = static_cast<std::size_t>(id);
    return index < kIds ? kCatalogue[index] : "";
}

QString translatedMessage(const zedi::Message& message) {
    const QString form = QCoreApplication::translate("JobMessage", catalogueForm(message.id()));
    // The parts go in for %1 … %9 in one pass: a part that itself holds "%2" stays as it is.
    const std::vector<zedi::MessagePart>& parts = message.parts();
    QString text;
    for (qsizetype i = 0; i < form.size(); ++i) {
        if (form[i] == u'%' && i + 1 < form.size() && form[i + 1] >= u'1' && form[i + 1] <= u'9') {
            const auto n = static_cast<std::size_t>(form[i + 1].unicode() - u'1');
            if (n < parts.size()) {
                text += partText(parts[n]);
            }
            ++i;
            continue;
        }
        text += form[i];
    }
    return text;
}

}  // namespace appkit
