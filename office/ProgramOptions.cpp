#include "office/ProgramOptions.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zedi {

namespace {

bool isOption(std::string_view arg) {
    return arg.size() >= 2 && arg.substr(0, 2) == "--";
}

// Every long option stands in one of the tables below: the parser reads them, and so does the
// check that refuses an option written after the data file. A new option is one row.
struct ValueOption {
    const char* name;
    const char* missing;  // the refusal when the value is missing; %1 is the option
    std::optional<std::string> ProgramOptions::*member;
};

constexpr ValueOption kValueOptions[] = {
    {"--pdf", "option %1 needs a file name", &ProgramOptions::pdfPath},
    {"--printer", "option %1 needs a printer name", &ProgramOptions::printer},
    {"--config", "option %1 needs a file name", &ProgramOptions::configPath},
    {"--batch", "option %1 needs a list file (- for standard input)", &ProgramOptions::batchList},
    {"--pdf-dir", "option %1 needs a folder", &ProgramOptions::pdfDir},
    {"--jobs", "option %1 needs a number", &ProgramOptions::jobsText},
    {"--archive-dir", "option %1 needs a folder", &ProgramOptions::archiveDir},
    {"--results", "option %1 needs a file name", &ProgramOptions::resultsPath},
    {"--shard", "option %1 needs K/N or slurm", &ProgramOptions::shardText},
};

struct FlagOption {
    const char* name;
    bool ProgramOptions::*member;
};

// Options without a value. --help and --version end the parsing at once and are not here;
// --test-page may name its form and --wait its seconds after "=".
constexpr FlagOption kFlagOptions[] = {
    {"--test-page", &ProgramOptions::testPage},
    {"--with-background", &ProgramOptions::withBackground},
    {"--no-error-box", &ProgramOptions::noErrorBox},
    {"--check", &ProgramOptions::check},
    {"--reprint", &ProgramOptions::reprint},
    {"--verbose", &ProgramOptions::verbose},
    {"--print-again", &ProgramOptions::printAgain},
    {"--email", &ProgramOptions::email},
};

constexpr const char* kOtherOptions[] = {"--help", "--version", "--wait"};

// Whether arg is the option called name, alone or as name=value.
bool names(std::string_view arg, std::string_view name) {
    return arg.starts_with(name) && (arg.size() == name.size() || arg[name.size()] == '=');
}

// Seconds of --wait when the option gives none.
constexpr int kDefaultWaitSeconds = 600;
constexpr int kMaxWaitSeconds = 1000000;

// A plain count of seconds (digits only), at most kMaxWaitSeconds.
std::optional<int> waitSeconds(std::string_view text) {
    int seconds = 0;
    if (text.empty()) {
        return std::nullopt;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        seconds = seconds * 10 + (c - '0');
        if (seconds > kMaxWaitSeconds) {
            return std::nullopt;
        }
    }
    return seconds;
}

ProgramOptions refused(UsageRefusal why) {
    ProgramOptions options;
    options.action = ProgramOptions::Action::UsageError;
    options.error = why.text();
    options.refusal = std::move(why);
    return options;
}

// Why the command line is refused; nothing when it is not.
using Refusal = std::optional<UsageRefusal>;

// --test-page and --test-page=FORM; whether arg is one of them.
bool readTestPage(std::string_view arg, ProgramOptions& options, Refusal& refusal) {
    if (arg == "--test-page" || arg == "--test-page=certificate" ||
        arg == "--test-page=statement") {
        options.testPage = true;
        options.testPageForm =
            arg == "--test-page=statement" ? ReportKind::Statement : ReportKind::Certificate;
        return true;
    }
    if (arg.starts_with("--test-page=")) {
        refusal = "--test-page takes certificate or statement";
        return true;
    }
    return false;
}

// --wait and --wait=SECONDS (the seconds follow "=" only); whether arg is one of them. next is
// the argument after it, if any.
bool readWait(std::string_view arg, const std::string* next, ProgramOptions& options,
              Refusal& refusal) {
    constexpr std::string_view kName = "--wait";
    if (!names(arg, kName)) {
        return false;
    }
    if (arg == kName && next != nullptr && !next->empty() &&
        std::all_of(next->begin(), next->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // "--wait 5 FILE" would print FILE with the default wait and take "5" for the data
        // file: the seconds are said after "=" only.
        refusal = UsageRefusal{
            "--wait takes its seconds after \"=\" (--wait=%1); a data file named %1 goes after --",
            {*next}};
        return true;
    }
    options.waitSeconds = arg == kName ? std::optional<int>(kDefaultWaitSeconds)
                                       : waitSeconds(arg.substr(kName.size() + 1));
    if (!options.waitSeconds) {
        refusal = UsageRefusal{"--wait needs a number of seconds from 0 to 1000000: %1",
                               {std::string(arg)}};
    }
    return true;
}

// An option of kFlagOptions; whether arg is one.
bool readFlag(std::string_view arg, ProgramOptions& options) {
    for (const FlagOption& option : kFlagOptions) {
        if (arg == option.name) {
            options.*option.member = true;
            return true;
        }
    }
    return false;
}

// An option of kValueOptions, as "--name VALUE" or "--name=VALUE"; a value taken from the next
// argument moves i on. Whether args[i] is one.
bool readValue(const std::vector<std::string>& args, std::size_t& i, ProgramOptions& options,
               Refusal& refusal) {
    const std::string_view arg = args[i];
    for (const ValueOption& option : kValueOptions) {
        const std::string_view name = option.name;
        const bool alone = arg == name;
        if (!alone &&
            !(arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=')) {
            continue;
        }
        std::string value;
        if (!alone) {
            value = arg.substr(name.size() + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        }
        if (value.empty()) {
            refusal = UsageRefusal{option.missing, {std::string(name)}};
        } else {
            options.*option.member = std::move(value);
        }
        return true;
    }
    return false;
}

// Reads the option at args[i] (not "--", --help or --version) into options.
void readOption(const std::vector<std::string>& args, std::size_t& i, ProgramOptions& options,
                Refusal& refusal) {
    const std::string_view arg = args[i];
    const std::string* next = i + 1 < args.size() ? &args[i + 1] : nullptr;
    if (!readTestPage(arg, options, refusal) && !readWait(arg, next, options, refusal) &&
        !readFlag(arg, options) && !readValue(args, i, options, refusal)) {
        refusal = UsageRefusal{"unknown option %1", {std::string(arg)}};
    }
}

// --reprint takes PDF files and only the options that say where and how they print.
Refusal checkReprint(const ProgramOptions& options) {
    if (options.pdfPath || options.testPage || options.withBackground || options.batchList ||
        options.email || options.pdfDir || options.jobsText || options.archiveDir ||
        options.check || options.resultsPath || options.shardText) {
        return "--reprint takes only --printer, --config and --wait";
    }
    if (options.jobArguments.empty()) {
        return "--reprint needs at least one PDF file";
    }
    return std::nullopt;
}

// An option written after the data file would otherwise be read as a carrier and the document
// printed as if it had not been given.
Refusal checkNoLateOption(const ProgramOptions& options) {
    const std::size_t firstCarrier = options.batchList ? 0 : 1;
    for (std::size_t k = firstCarrier; k < options.jobArguments.size(); ++k) {
        if (isProgramOption(options.jobArguments[k])) {
            return UsageRefusal{"options go before the data file: %1", {options.jobArguments[k]}};
        }
    }
    return std::nullopt;
}

// The outputs and what belongs to each: a PDF, the printer, the calibration sheet.
Refusal checkOutputs(const ProgramOptions& options) {
    if (options.archiveDir && (options.pdfPath || options.pdfDir || options.testPage)) {
        return "--archive-dir belongs to printing, not to --pdf, --pdf-dir or --test-page";
    }
    if (options.testPage && !options.jobArguments.empty()) {
        return "--test-page takes no data file";
    }
    if (options.withBackground && !options.pdfPath && !options.pdfDir) {
        return "--with-background needs a PDF output (--pdf or --pdf-dir)";
    }
    if (options.waitSeconds && (options.pdfPath || options.pdfDir)) {
        return "--wait belongs to printing, not to --pdf or --pdf-dir";
    }
    if (options.email &&
        (options.pdfPath || options.pdfDir || options.testPage || options.withBackground ||
         options.printer || options.waitSeconds || options.check)) {
        return "--email takes none of --pdf, --pdf-dir, --printer, --wait, --test-page, "
               "--with-background and --check";
    }
    return std::nullopt;
}

// --jobs N: a plain number from 1 to 9999.
std::optional<int> jobCount(const std::string& text) {
    int jobs = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || jobs > 9999) {
            return std::nullopt;
        }
        jobs = jobs * 10 + (c - '0');
    }
    if (jobs < 1 || jobs > 9999) {
        return std::nullopt;
    }
    return jobs;
}

// The batch's own options stand only with --batch, and --batch only with them and the carriers.
Refusal checkBatch(ProgramOptions& options) {
    if (!options.batchList && (options.pdfDir || options.jobsText)) {
        return "--pdf-dir and --jobs belong to --batch";
    }
    if (!options.batchList && (options.resultsPath || options.shardText)) {
        return "--results and --shard belong to --batch";
    }
    if (options.check && options.batchList) {
        return "--check takes one data file or --test-page, not --batch";
    }
    if (!options.batchList) {
        return std::nullopt;
    }
    if (options.pdfPath || options.testPage) {
        return "--batch takes neither --pdf nor --test-page";
    }
    if (options.jobArguments.size() > 2) {
        return "--batch takes at most the two carriers after its options";
    }
    if (options.jobsText) {
        const std::optional<int> jobs = jobCount(*options.jobsText);
        if (!jobs) {
            return "--jobs needs a number from 1 to 9999";
        }
        options.jobs = *jobs;
    }
    return std::nullopt;
}

}  // namespace

ProgramOptions parseProgramOptions(const std::vector<std::string>& args) {
    ProgramOptions options;
    std::size_t i = 0;
    bool optionsEnded = false;
    for (; i < args.size() && isOption(args[i]); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--") {
            ++i;
            optionsEnded = true;
            break;
        }
        // --help and --version end the parsing at once: the rest is not looked at.
        if (arg == "--help" || arg == "--version") {
            options.action = arg == "--help" ? ProgramOptions::Action::ShowHelp
                                             : ProgramOptions::Action::ShowVersion;
            return options;
        }
        Refusal refusal;
        readOption(args, i, options, refusal);
        if (refusal) {
            return refused(std::move(*refusal));
        }
    }
    options.jobArguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (options.reprint) {
        Refusal refusal = checkReprint(options);
        return refusal ? refused(std::move(*refusal)) : options;
    }
    // After "--" the caller has said that no option follows.
    Refusal refusal = optionsEnded ? std::nullopt : checkNoLateOption(options);
    if (!refusal) {
        refusal = checkOutputs(options);
    }
    if (!refusal) {
        refusal = checkBatch(options);
    }
    return refusal ? refused(std::move(*refusal)) : options;
}

bool isProgramOption(std::string_view arg) {
    const auto named = [arg](const auto& table, auto nameOf) {
        return std::any_of(std::begin(table), std::end(table),
                           [&](const auto& row) { return names(arg, nameOf(row)); });
    };
    return named(kFlagOptions, [](const FlagOption& row) { return row.name; }) ||
           named(kValueOptions, [](const ValueOption& row) { return row.name; }) ||
           named(kOtherOptions, [](const char* name) { return name; });
}

std::string UsageRefusal::text() const {
    std::string text;
    for (const char* c = form; *c != '\0'; ++c) {
        if (c[0] == '%' && c[1] >= '1' && c[1] <= '9' &&
            static_cast<std::size_t>(c[1] - '1') < parts.size()) {
            text += parts[static_cast<std::size_t>(c[1] - '1')];
            ++c;
        } else {
            text += *c;
        }
    }
    return text;
}

std::string usageText() {
    return "usage: ZediRararCY [--pdf FILE] DATAFILE [DELIMITER-CARRIER [QUOTE-CARRIER]]\n"
           "       ZediRararCY [--check] [--printer QUEUE] [--config FILE] [--verbose]\n"
           "                   [--archive-dir DIR | --pdf FILE [--with-background]]\n"
           "                   [--wait[=SECONDS] [--print-again]] DATAFILE ...\n"
           "       ZediRararCY --test-page[=FORM] [--check] [--printer QUEUE]\n"
           "                   [--config FILE] [--pdf FILE]\n"
           "       ZediRararCY [--pdf-dir DIR [--with-background] | --archive-dir DIR]\n"
           "                   [--jobs N] [--printer QUEUE] [--config FILE]\n"
           "                   [--wait[=SECONDS] [--print-again]] [--results FILE]\n"
           "                   [--shard K/N|slurm]\n"
           "                   --batch LIST [DELIMITER-CARRIER [QUOTE-CARRIER]]\n"
           "       ZediRararCY --email [--config FILE] [--archive-dir DIR] DATAFILE ...\n"
           "       ZediRararCY --email [--config FILE] [--archive-dir DIR] [--jobs N]\n"
           "                   [--results FILE] [--shard K/N|slurm] --batch LIST ...\n"
           "       ZediRararCY --reprint [--printer QUEUE] [--config FILE]\n"
           "                   [--wait[=SECONDS]] FILE.pdf...\n"
           "Prints the document that DATAFILE describes (or shows it in a preview when its\n"
           "control line 1 is \"1\"), then deletes DATAFILE.\n"
           "  --pdf FILE         write the document to FILE instead of printing or\n"
           "                     previewing it\n"
           "  --printer QUEUE    print to that CUPS printer or class instead of the one the\n"
           "                     settings file or the spooler's default names\n"
           "  --config FILE      read this settings file instead of\n"
           "                     ~/.config/ZediRararCY/ZediRararCY.conf or\n"
           "                     /etc/xdg/ZediRararCY/ZediRararCY.conf\n"
           "  --test-page[=FORM] print the calibration sheet of FORM, certificate (the\n"
           "                     default) or statement, on the destination that form's\n"
           "                     settings choose (or write it with --pdf); no DATAFILE\n"
           "  --with-background  with --pdf or --pdf-dir: draw the settings' picture of the\n"
           "                     blank form behind the values\n"
           "  --batch LIST       one document for every data file LIST names, a path a line\n"
           "                     (- reads standard input, from a pipe each line as it\n"
           "                     comes); one JSON result line each\n"
           "  --pdf-dir DIR      the batch writes DIR/<data file name>.pdf instead of\n"
           "                     printing\n"
           "  --jobs N           documents of the batch worked on at once (default: the\n"
           "                     number of processors)\n"
           "  --results FILE     append the batch's result lines to FILE, each on the disk\n"
           "                     before its data file goes; run again with the same FILE,\n"
           "                     the batch skips the documents FILE has as done\n"
           "  --shard K/N        take only share K of N of the list (by a hash of each\n"
           "                     line); --shard=slurm: the share of a Slurm array task\n"
           "  --archive-dir DIR  keep a PDF/A copy of every printed document in DIR, named\n"
           "                     <kind>-<fund account>-<YYYYMMDD-HHMMSS>.pdf\n"
           "  --email            send each document to its customer record's e-mail\n"
           "                     address (field 17) instead of printing it: its PDF\n"
           "                     encrypted (AES-256), through the settings' [Mail] server\n"
           "  --reprint          print again the PDF files this program archived, moved by\n"
           "                     the offsets of the destination the settings choose\n"
           "  --wait[=SECONDS]   printing is done only once the printer has printed the job\n"
           "                     (default 600 s; 0: once the spooler has accepted it); a\n"
           "                     data file the spooler has a job of already (an earlier run\n"
           "                     stopped or killed) is not printed again: that job tells\n"
           "  --print-again      with --wait: print the data file even though the spooler\n"
           "                     has a job of it (the printer jammed, yet said completed)\n"
           "  --check            tell what would be printed where, and whether it would;\n"
           "                     print, write and delete nothing\n"
           "  --no-error-box     tell a failure on standard error only, never in a box\n"
           "  --verbose          say the destination and job id of a printed document,\n"
           "                     as lp does\n"
           "  --help             show this summary and exit\n"
           "  --version          show the version and exit\n"
           "  --                 end of options\n"
           "  DELIMITER-CARRIER  its 16th byte is the field delimiter (default \",\")\n"
           "  QUOTE-CARRIER      its 15th byte is the quote character (default or \"@\": the\n"
           "                     double quote)\n"
           "exit status 0 printed, previewed and closed, or written (DATAFILE deleted);\n"
           "1 the job failed (DATAFILE kept); 2 usage error (DATAFILE kept);\n"
           "3 out, but DATAFILE could not be deleted (do not print it again);\n"
           "4 a batch with --results or --shard could not go on (list, results file,\n"
           "folder, spooler, memory): running it again may help (without them: 1);\n"
           "130 or 143 a batch stopped by SIGINT or SIGTERM (129: SIGHUP)\n";
}

std::string versionText() {
    return "ZediRararCY " ZEDI_VERSION
           "\n"
           "Copyright (C) 2026 ZediRararCY maintainers\n"
           "License: proprietary. The authors have granted no licence to copy, modify or\n"
           "redistribute this program.\n"
           "Report faults to ZediRararCY maintainers <maintainers@zedirararcy.example>.\n";
}

}  // namespace zedi
