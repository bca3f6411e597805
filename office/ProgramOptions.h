#pragma once
// Options in front of the classic arguments. They start with "--" and come before the data file,
// so a call whose first argument is the data file's path is read exactly as it always was.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/ReportKind.h"
#include "office/ExitStatus.h"

namespace zedi {

// Why a command line is refused: a fixed form whose %1, %2 … stand for parts from the command
// line, so that the form alone is looked up in a translation.
struct UsageRefusal {
    UsageRefusal(const char* form = "", std::vector<std::string> parts = {})
        : form(form), parts(std::move(parts)) {}
    const char* form;
    std::vector<std::string> parts;
    // The form with its parts put in.
    std::string text() const;
};

struct ProgramOptions {
    enum class Action { RunJob, ShowHelp, ShowVersion, UsageError };

    Action action = Action::RunJob;
    // --pdf FILE: the document goes to FILE instead of the printer or the preview.
    std::optional<std::string> pdfPath;
    // --printer QUEUE: the CUPS destination (printer or class) instead of the chosen one.
    std::optional<std::string> printer;
    // --config FILE: the settings file instead of the one found in the XDG places.
    std::optional<std::string> configPath;
    // --test-page[=FORM]: the calibration sheet of a form (the certificate unless FORM is
    // "statement") instead of a document; no data file.
    bool testPage = false;
    ReportKind testPageForm = ReportKind::Certificate;
    // --with-background: a PDF holds the picture of the blank form behind the values.
    bool withBackground = false;
    // --no-error-box: a failure is told on standard error only, even where a display exists.
    bool noErrorBox = false;
    // --check: tells what would be printed where; nothing is printed, written or deleted.
    bool check = false;
    // --email: every document goes by e-mail to its customer record's address, its PDF
    // encrypted, through the mail server the settings' [Mail] group names.
    bool email = false;
    // --verbose: a printed document's destination and job id go to standard output.
    bool verbose = false;
    // --batch LIST: every data file the list names ("-": standard input), one document each;
    // jobArguments are then only the carriers.
    std::optional<std::string> batchList;
    // --pdf-dir DIR: a batch writes its documents there instead of printing them.
    std::optional<std::string> pdfDir;
    // --jobs N: how many documents of a batch are worked on at once (0: one a processor).
    std::optional<std::string> jobsText;
    int jobs = 0;
    // --results FILE: a batch's result lines go to FILE, its journal, instead of standard
    // output; a batch started again with the same FILE skips what is done there.
    std::optional<std::string> resultsPath;
    // --shard K/N or --shard=slurm: a batch takes only its share of the list (see office/Shard).
    std::optional<std::string> shardText;
    // --archive-dir DIR: every printed document also goes to DIR as a PDF/A copy.
    std::optional<std::string> archiveDir;
    // --reprint: jobArguments are PDF files this program wrote, printed again as they are.
    bool reprint = false;
    // --wait[=SECONDS]: a printed document is done only once the spooler reports its job
    // completed, within SECONDS (600 when not given; 0: not followed, as without the option).
    std::optional<int> waitSeconds;
    // --print-again: the request is printed even though the spooler has a job of it (one it
    // reported completed when the paper jammed, say); nothing earlier is looked for.
    bool printAgain = false;
    // What follows the options: data file, delimiter carrier, quote carrier (argv[1..] of a
    // classic call).
    std::vector<std::string> jobArguments;
    // Why the command line was refused (UsageError only), in English.
    std::string error;
    // The same as a form and its parts, for telling it in the user's language.
    UsageRefusal refusal;
};

// args are argv[1..] as bytes.
ProgramOptions parseProgramOptions(const std::vector<std::string>& args);

// Whether arg is one of the program's long options, alone or as "--name=value".
bool isProgramOption(std::string_view arg);

// The command-line summary that --help prints; its first line is the usage line.
std::string usageText();
// What --version prints.
std::string versionText();

}  // namespace zedi
