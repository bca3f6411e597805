#pragma once
// What the user is told, as an id and its parts: the paths, names and numbers it names, and a
// cause that is a message of its own ("cannot print: <cause>"). Standard error and the error
// box are both made from it, each in its own language; a message's meaning never depends on
// its text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zedi {

// Every message the program can fail with. The English form of each (englishForm) has %1 … %n
// where its parts go.
enum class MessageId : std::uint8_t {
    Verbatim,  // a text from outside the program that has no id of its own
    OutOfMemory,
    UnexpectedError,
    DataFileKept,  // a failure that leaves the data file for the caller
    // The data file
    NoDataFileGiven,
    CannotOpenFile,
    CannotOpenFileBecause,
    NotARegularFile,
    IsAFolder,
    NulByteInLine,
    TextExceedsMemoCapacity,
    DataFileNotDeleted,
    // The settings file
    SettingsUnreadable,
    SettingsLargerThanLimit,
    SettingsFaultOnLine,
    SettingsFaultAt,
    NotAGroupKeyOrComment,
    HoldsANulByte,
    UnknownGroup,
    DestinationNameEmpty,
    ValueEmpty,
    NoClosingQuote,
    TextAfterClosingQuote,
    GivenTwice,
    NotANumber,
    BeyondTwentyMm,
    NeitherYesNorNo,
    NotAWholeNumberFromTo,
    NotAFileMode,
    // Outputs
    PreviewNeedsDisplay,
    CannotWritePdf,
    PdfExists,
    PdfAlreadyOutputOf,
    PdfReaderUnavailable,
    NoBackgroundSet,
    BackgroundUnreadable,
    KindCertificate,
    KindStatement,
    KindCalibrationSheet,
    PrintingCancelled,
    // The print spooler
    CannotPrint,
    SpoolerNotRunning,
    SpoolerModuleUnavailable,
    NoPrinterInstalled,
    NoDefaultPrinter,
    NoPrinterNamed,
    NoPrinterNamedBy,
    JobRefused,
    SpoolerDoesNotAnswer,
    SpoolerClosedConnection,
    NoRoomForRenderedPages,
    NoRoomForMovedPages,
    StoppedWhileWaitingForJob,
    StoppedWhileAsking,
    StoppedBeforeAsking,
    JobNotPrinted,
    NotCompletedAfter,
    JobNoLongerKnown,
    DestinationGone,
    RenderedPagesUnreadable,
    JobStateUnknown,
    SpoolerListsNoJobs,
    EarlierJobStillWaiting,
    // Archive copies and reprints
    ArchiveFolderUnusable,
    NotAFolder,
    ArchiveCopyNamedAlready,
    ArchiveCopyNotOpen,
    EveryArchiveNameTaken,
    ArchiveCopyUnreadable,
    ArchiveCopyNeverWritten,
    NotAReadablePdf,
    NotAReadablePdfBecause,
    NotAnArchiveCopy,
    // Runs, the spooler's outcomes and the printer's state, reprinted copies, results files
    DataFileBusy,
    NotCompletedAfterBecause,
    MayHavePrinted,
    SpoolerNotAskedFor,
    StoppedWhileWaitingForSpooler,
    PrinterStopped,
    PrinterStoppedBecause,
    PrinterNotAccepting,
    PrinterNotAcceptingBecause,
    PrinterPrinting,
    PrinterPrintingBecause,
    PrinterIdle,
    PrinterIdleBecause,
    ArchiveCopyNotDigested,
    CopyNotARegularFile,
    CopyLargerThanAny,
    CopyEncrypted,
    CopyWithoutDigest,
    CopyHasTooManyPages,
    CopyChangedSinceArchived,
    CopyLargerThanOnePage,
    CopyLargerThanPages,
    CopyChangedWhileRead,
    ResultsFileUnreadable,
    ResultsFileNotOpen,
    ResultsFileNotPlain,
    ResultsFileIsLink,
    ResultsFileHoldsMore,
    NotAResultLine,
    ResultsFileNotWritten,
    ResultsFileNotOnDisk,
    ShardNeedsSlurmVariable,
    NotATaskNumber,
    NotATaskStep,
    TaskCountOutOfRange,
    NotATaskOfTheArray,
    NotATaskOfTheSteppedArray,
    ShardNeedsKOfN,
    // E-statements
    MailSettingMissing,
    MailSettingWrong,
    PasswordFileOpenToOthers,
    PasswordFileUnreadable,
    NoEmailAddress,
    AttachmentPasswordShort,
    MailRefused,
    MailNotTaken,
    MailServerUnreachable,
    MailServerUnusable,
    MailModuleUnavailable,
    // Warnings: the run goes on
    CannotWriteStandardOutput,
    PrintedEarlier,
    HeldFromEarlierRun,
    WaitsInStoppedQueue,
    TrayNotListed,
    TrayNotListedNone,
    CutOffRecord,
    UnknownKeyBelongsIn,
    UnknownKeyKeysHere,
    // Runs that end early: the open-file limit, a stop signal
    WorkersCutToOpenFileLimit,
    StoppedBySignal,
    StoppedBeforeSending,
    StoppedWhileSending,
    StoppedAfterSending,
    StoppedAfterDone,
    Count  // not a message: the number of ids
};

class Message;

// One variable part: a text shown as it is (a path, a name, a number, the spooler's words), or a
// message of its own, or an error number whose text each reader says in its own language.
struct MessagePart {
    std::string text;
    std::shared_ptr<const Message> message;
    int systemError = 0;
};

class Message {
public:
    explicit Message(MessageId id, std::vector<MessagePart> parts = {});

    MessageId id() const { return id_; }
    const std::vector<MessagePart>& parts() const { return parts_; }

private:
    MessageId id_;
    std::vector<MessagePart> parts_;
};

// The parts, one of each kind.
MessagePart textPart(std::string text);
MessagePart messagePart(Message message);
// error's text as the C library gives it in the C locale (English), whatever locale the
// program runs in: standard error and the result lines are read by scripts and matched in logs.
std::string systemErrorText(int error);
// error's text as systemErrorText gives it; the error box shows it in the interface's language.
MessagePart systemErrorPart(int error);

// A text that has no id (an exception of a library).
Message verbatim(std::string text);
// message followed by "; the data file is kept".
Message dataFileKept(Message message);

// The English form of id, with %1 … %n for its parts.
const char* englishForm(MessageId id);

// The message in English, as standard error and the batch's result lines carry it.
std::string englishText(const Message& message);

}  // namespace zedi
