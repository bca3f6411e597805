#include "office/Message.h"

#include <locale.h>
#include <array>

#include <cstring>
#include <utility>

namespace zedi {

namespace {

constexpr std::size_t kIds = static_cast<std::size_t>(MessageId::Count);

// In the order of MessageId. The error box looks each form up in its language's catalogue
// (the same texts under the context "JobMessage").
constexpr auto kEnglish = std::to_array<const char*>({
    "%1",
    "Out of memory",
    "Unexpected error",
    "%1; the data file is kept",
    "Cannot open file ",
    "Cannot open file %1",
    "Cannot open file %1: %2",
    "not a regular file",
    "is a folder",
    "Data file holds a NUL byte in line %1",
    "Text exceeds memo capacity",
    "the document is out, but its data file could not be deleted: %1; do not print it again",
    "settings file %1: cannot be read: %2",
    "larger than 1 MiB",
    "settings file %1, line %2: %3",
    "settings file %1, line %2, %3: %4",
    "not a group, key or comment",
    "holds a NUL byte",
    "unknown group",
    "the destination name is empty",
    "the value is empty",
    "the quoted value has no closing quote",
    "text follows the closing quote",
    "given twice (lines %1 and %2)",
    "\"%1\" is not a number",
    "%1 is beyond ±20 mm",
    "\"%1\" is neither yes nor no",
    "\"%1\" is not a whole number from %2 to %3",
    "\"%1\" is not a file mode of read and write bits that keeps the owner's (0600 to 0666)",
    "preview needs a display; --pdf FILE writes the document without one",
    "Cannot write the PDF file %1: %2",
    "PDF file %1 already exists",
    "PDF file %1 is already the output of %2",
    "cannot load the PDF reader: %1",
    "no background picture is set for the %1",
    "cannot read the background picture %1: %2",
    "certificate",
    "statement",
    "calibration sheet",
    "printing cancelled",
    "cannot print: %1",
    "the print spooler is not running",
    "cannot load the print spooler's module: %1",
    "no printer is installed",
    "no default printer is set",
    "no printer named \"%1\"; lpstat -p lists the printers",
    "no printer named \"%1\" (named by %2 in %3); lpstat -p lists the printers",
    "printer \"%1\" refused the job: %2",
    "the print spooler does not answer",
    "the print spooler closed the connection",
    "no room for the rendered pages: %1",
    "no room for the moved pages: %1",
    "stopped while waiting for job %1",
    "stopped while the spooler was asked",
    "stopped before the spooler was asked",
    "printer \"%1\" did not print job %2: %3",
    "not completed after %1 s",
    "the spooler no longer knows the job",
    "printer \"%1\" is no longer at the spooler",
    "cannot read the rendered pages: %1",
    "the spooler does not tell the state of job %1: %2",
    "the spooler does not list its jobs: %1",
    "job %1-%2 of an earlier run has not completed after %3 s; it is left waiting on printer "
    "\"%1\", not cancelled",
    "cannot use the archive folder %1 (%2): %3",
    "not a folder",
    "the copy is named already",
    "the copy's file is not open",
    "every name for this document and second is taken",
    "cannot read the archive copy's pages: %1",
    "the archive copy was never written",
    "%1 is not a readable PDF file",
    "%1 is not a readable PDF file: %2",
    "%1 is not an archive copy written by this program",
    "the data file is being printed by another run",
    "not completed after %1 s; %2",
    "printer \"%1\" may have printed job %2: %3; look at the paper, or ask the spooler (lpstat -W "
    "completed -o %1)",
    "the spooler could not be asked for %1 s (%2)",
    "stopped while waiting for the spooler",
    "printer \"%1\" is stopped",
    "printer \"%1\" is stopped: %2",
    "printer \"%1\" is not accepting jobs",
    "printer \"%1\" is not accepting jobs: %2",
    "printer \"%1\" is printing",
    "printer \"%1\" is printing: %2",
    "printer \"%1\" is idle",
    "printer \"%1\" is idle: %2",
    "cannot digest the archive copy's pages: %1",
    "%1 is not a regular file",
    "%1 is larger than any archive copy can be (%2 bytes)",
    "%1 is encrypted: no archive copy written by this program is",
    "%1 carries no page digest: it was archived by an older version",
    "%1 has %2 pages, more than a %3 can have (%4)",
    "%1 was changed after it was archived: it does not have the %2 pages it records",
    "%1 is larger than any archive copy of 1 page can be (%2 bytes)",
    "%1 is larger than any archive copy of %2 pages can be (%3 bytes)",
    "%1 was changed while it was read",
    "cannot read the results file %1: %2",
    "cannot open the results file %1: %2",
    "the results file %1 is not a plain file",
    "the results file %1 is a symbolic link: name the file itself",
    "the results file %1 holds more than result lines: %2",
    "line %1 is not a result line of this program",
    "cannot write the results file %1: %2",
    "cannot write the results file %1 to the disk: %2",
    "--shard=slurm needs %1 (run it as a task of an array job)",
    "%1 is not a task number: %2",
    "SLURM_ARRAY_TASK_STEP is not a step: %1",
    "SLURM_ARRAY_TASK_COUNT must be from 1 to %1: %2",
    "SLURM_ARRAY_TASK_ID %1 is not one of the array's tasks (SLURM_ARRAY_TASK_MIN %2, "
    "SLURM_ARRAY_TASK_COUNT %3)",
    "SLURM_ARRAY_TASK_ID %1 is not one of the array's tasks (SLURM_ARRAY_TASK_MIN %2, "
    "SLURM_ARRAY_TASK_COUNT %3, SLURM_ARRAY_TASK_STEP %4)",
    "--shard needs K/N with 1 <= K <= N <= %1, or slurm: %2",
    "--email needs [Mail] %1 in the settings file",
    "settings file [Mail] %1: %2",
    "the mail password file %1 may be read by others; make it its owner's alone (chmod 600)",
    "cannot read the mail password file %1: %2",
    "the customer record has no valid e-mail address: \"%1\"",
    "the attachment's password ([Mail] password_rule) has fewer than 6 characters",
    "the mail server refused the message to %1: %2",
    "the mail server did not take the message to %1 within %2 s: %3",
    "cannot reach the mail server %1: %2",
    "the mail server %1 cannot be used: %2",
    "cannot load the mail module: %1",
    "cannot write to standard output: %1",
    "printer \"%1\" printed this document (job %1-%2); it is not printed again",
    "printer \"%1\" holds this document from an earlier run (job %1-%2); that job is followed "
    "instead of printing it again",
    "%1; the document waits there and prints once the queue is started",
    "the PPD of %1 lists no tray \"%2\" (its trays: %3); the job is sent all the same",
    "the PPD of %1 lists no tray \"%2\" (it lists none); the job is sent all the same",
    "the customer record on line %1 is cut off: it gives %2 of the %3 fields its form reads",
    "unknown key (it belongs in %1)",
    "unknown key (the keys of this group: %1)",
    "the open-file limit (%1 files) leaves room for %2 of %3 jobs at once",
    "stopped by %1",
    "stopped by %1: nothing was sent to the spooler",
    "stopped by %1 while the document was sent to printer \"%2\": the spooler may hold a job of it "
    "(lpstat -W all -o %2)",
    "stopped by %1 after printer \"%2\" took the document as job %3, which may still print: look "
    "the job up (lpstat -W all -o %2) before printing the data file again",
    "stopped by %1 after the document was done",
});
// A text missing from the list would move every later one onto the wrong id.
static_assert(kEnglish.size() == kIds);

std::string partText(const MessagePart& part) {
    return part.message ? englishText(*part.message) : part.text;
}

}  // namespace

Message::Message(MessageId id, std::vector<MessagePart> parts)
    : id_(id), parts_(std::move(parts)) {}

MessagePart textPart(std::string text) {
    return {std::move(text), nullptr, 0};
}

MessagePart messagePart(Message message) {
    return {{}, std::make_shared<const Message>(std::move(message)), 0};
}

std::string systemErrorText(int error) {
    // strerror follows LC_MESSAGES, which Qt sets from the environment as it starts.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c != static_cast<locale_t>(nullptr) ? strerror_l(error, c) : std::strerror(error);
}

MessagePart systemErrorPart(int error) {
    return {systemErrorText(error), nullptr, error};
}

Message verbatim(std::string text) {
    return Message(MessageId::Verbatim, {textPart(std::move(text))});
}

Message dataFileKept(Message message) {
    return Message(MessageId::DataFileKept, {messagePart(std::move(message))});
}

const char* englishForm(MessageId id) {
    const auto index = static_cast<std::size_t>(id);
    return index < kIds ? kEnglish[index] : "";
}

std::string englishText(const Message& message) {
    // The parts go in for %1 … %9 in one pass: a part that itself holds "%2" stays as it is.
    std::string text;
    const std::vector<MessagePart>& parts = message.parts();
    for (const char* c = englishForm(message.id()); *c != '\0'; ++c) {
        if (c[0] == '%' && c[1] >= '1' && c[1] <= '9') {
            const auto n = static_cast<std::size_t>(c[1] - '1');
            if (n < parts.size()) {
                text += partText(parts[n]);
            }
            ++c;
            continue;
        }
        text += *c;
    }
    return text;
}

}  // namespace zedi
