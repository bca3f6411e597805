#include "driver/ProgramOptions.h"

#include <string_view>

namespace zedi {

namespace {

bool isOption(std::string_view arg) {
    return arg.size() >= 2 && arg.substr(0, 2) == "--";
}

struct ValueOption {
    const char* name;
    const char* what;  // what the value is, for the message when it is missing
    std::optional<std::string> ProgramOptions::*member;
};

constexpr ValueOption kValueOptions[] = {
    {"--pdf", "a file name", &ProgramOptions::pdfPath},
    {"--printer", "a printer name", &ProgramOptions::printer},
    {"--config", "a file name", &ProgramOptions::configPath},
    {"--batch", "a list file (- for standard input)", &ProgramOptions::batchList},
    {"--pdf-dir", "a folder", &ProgramOptions::pdfDir},
    {"--jobs", "a number", &ProgramOptions::jobsText},
    {"--archive-dir", "a folder", &ProgramOptions::archiveDir},
};

ProgramOptions refused(std::string why) {
    ProgramOptions options;
    options.action = ProgramOptions::Action::UsageError;
    options.error = std::move(why);
    return options;
}

}  // namespace

ProgramOptions parseProgramOptions(const std::vector<std::string>& args) {
    ProgramOptions options;
    std::size_t i = 0;
    for (; i < args.size() && isOption(args[i]); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--help") {
            options.action = ProgramOptions::Action::ShowHelp;
            return options;
        }
        if (arg == "--version") {
            options.action = ProgramOptions::Action::ShowVersion;
            return options;
        }
        if (arg == "--test-page") {
            options.testPage = true;
            continue;
        }
        if (arg == "--with-background") {
            options.withBackground = true;
            continue;
        }
        if (arg == "--reprint") {
            options.reprint = true;
            continue;
        }
        // Options with a value, as "--name VALUE" or "--name=VALUE".
        bool known = false;
        for (const ValueOption& option : kValueOptions) {
            const std::string_view name = option.name;
            if (arg != name &&
                !(arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=')) {
                continue;
            }
            known = true;
            std::string value;
            if (arg == name) {
                if (i + 1 == args.size()) {
                    return refused("option " + std::string(name) + " needs " + option.what);
                }
                value = args[++i];
            } else {
                value = arg.substr(name.size() + 1);
            }
            if (value.empty()) {
                return refused("option " + std::string(name) + " needs " + option.what);
            }
            options.*option.member = std::move(value);
            break;
        }
        if (!known) {
            return refused("unknown option " + std::string(arg));
        }
    }
    options.jobArguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (options.reprint) {
        if (options.pdfPath || options.testPage || options.withBackground || options.batchList ||
            options.pdfDir || options.jobsText || options.archiveDir) {
            return refused("--reprint takes only --printer and --config");
        }
        if (options.jobArguments.empty()) {
            return refused("--reprint needs at least one PDF file");
        }
        return options;
    }
    if (options.archiveDir && (options.pdfPath || options.pdfDir || options.testPage)) {
        return refused("--archive-dir belongs to printing, not to --pdf, --pdf-dir or --test-page");
    }
    if (options.testPage && !options.jobArguments.empty()) {
        return refused("--test-page takes no data file");
    }
    if (options.withBackground && !options.pdfPath && !options.pdfDir) {
        return refused("--with-background needs a PDF output (--pdf or --pdf-dir)");
    }
    if (!options.batchList && (options.pdfDir || options.jobsText)) {
        return refused("--pdf-dir and --jobs belong to --batch");
    }
    if (options.batchList) {
        if (options.pdfPath || options.testPage) {
            return refused("--batch takes neither --pdf nor --test-page");
        }
        if (options.jobArguments.size() > 2) {
            return refused("--batch takes at most the two carriers after its options");
        }
        if (options.jobsText) {
            const std::string& text = *options.jobsText;
            int jobs = 0;
            for (const char c : text) {
                if (c < '0' || c > '9' || jobs > 9999) {
                    return refused("--jobs needs a number from 1 to 9999");
                }
                jobs = jobs * 10 + (c - '0');
            }
            if (jobs < 1 || jobs > 9999) {
                return refused("--jobs needs a number from 1 to 9999");
            }
            options.jobs = jobs;
        }
    }
    return options;
}

std::string usageText() {
    return "usage: ZediRararCY [--pdf FILE] DATAFILE [DELIMITER-CARRIER [QUOTE-CARRIER]]\n"
           "       ZediRararCY [--printer QUEUE] [--config FILE] [--pdf FILE [--with-background]]\n"
           "                   DATAFILE ...\n"
           "       ZediRararCY --test-page [--printer QUEUE] [--config FILE] [--pdf FILE]\n"
           "       ZediRararCY [--pdf-dir DIR] [--jobs N] [--printer QUEUE] [--config FILE]\n"
           "                   --batch LIST [DELIMITER-CARRIER [QUOTE-CARRIER]]\n"
           "       ZediRararCY --reprint [--printer QUEUE] [--config FILE] FILE.pdf...\n"
           "Prints the document that DATAFILE describes (or shows it in a preview when its\n"
           "control line 1 is \"1\"), then deletes DATAFILE.\n"
           "  --pdf FILE         write the document to FILE instead of printing or previewing\n"
           "  --printer QUEUE    print to that CUPS printer or class instead of the one the\n"
           "                     settings file or the spooler's default names\n"
           "  --config FILE      read this settings file instead of\n"
           "                     ~/.config/ZediRararCY/ZediRararCY.conf or\n"
           "                     /etc/xdg/ZediRararCY/ZediRararCY.conf\n"
           "  --test-page        print the calibration sheet (or write it with --pdf); no\n"
           "                     DATAFILE\n"
           "  --with-background  with --pdf or --pdf-dir: draw the settings' picture of the\n"
           "                     blank form behind the values\n"
           "  --batch LIST       one document for every data file LIST names, a path a line\n"
           "                     (- reads standard input); one JSON result line each\n"
           "  --pdf-dir DIR      the batch writes DIR/<data file name>.pdf instead of printing\n"
           "  --jobs N           documents of the batch worked on at once (default: processors)\n"
           "  --archive-dir DIR  keep a PDF/A copy of every printed document in DIR, named\n"
           "                     <kind>-<fund account>-<YYYYMMDD-HHMMSS>.pdf\n"
           "  --reprint          print again the PDF files this program archived, moved by\n"
           "                     the offsets of the destination the settings choose\n"
           "  --help             show this summary and exit\n"
           "  --version          show the version and exit\n"
           "  --                 end of options\n"
           "  DELIMITER-CARRIER  its 16th byte is the field delimiter (default \",\")\n"
           "  QUOTE-CARRIER      its 15th byte is the quote character (default or \"@\": the\n"
           "                     double quote)\n"
           "exit status 0 printed, previewed and closed, or written (DATAFILE deleted);\n"
           "1 the job failed (DATAFILE kept); 2 usage error (DATAFILE kept)\n";
}

std::string versionText() {
    return "ZediRararCY " ZEDI_VERSION "\n";
}

}  // namespace zedi
