#include "driver/ProgramOptions.h"

#include <string_view>

namespace zedi {

namespace {

bool isOption(std::string_view arg) {
    return arg.size() >= 2 && arg.substr(0, 2) == "--";
}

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
        if (arg == "--pdf" || arg.starts_with("--pdf=")) {
            std::string file;
            if (arg == "--pdf") {
                if (i + 1 == args.size()) {
                    return refused("option --pdf needs a file name");
                }
                file = args[++i];
            } else {
                file = arg.substr(6);
            }
            if (file.empty()) {
                return refused("option --pdf needs a file name");
            }
            options.pdfPath = std::move(file);
            continue;
        }
        return refused("unknown option " + std::string(arg));
    }
    options.jobArguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return options;
}

std::string usageText() {
    return "usage: ZediRararCY [--pdf FILE] DATAFILE [DELIMITER-CARRIER [QUOTE-CARRIER]]\n"
           "Prints the document that DATAFILE describes (or shows it in a preview when its\n"
           "control line 1 is \"1\"), then deletes DATAFILE.\n"
           "  --pdf FILE         write the document to FILE instead of printing or previewing\n"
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
