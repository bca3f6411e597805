// Program entry: one document per process, printed by the driver form's start timer.
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "appkit/Application.h"
#include "appkit/CommandLineText.h"
#include "driver/untZediRararCY.h"
#include "office/ProgramOptions.h"
#include "office/StopSignals.h"
#include "office/TerminalText.h"
#include "runs/BatchRun.h"
#include "runs/CheckRun.h"
#include "runs/Reprint.h"
#include "runs/SingleRun.h"

namespace {

// The name every message on standard error starts with, usage errors and job errors alike, and
// the error box's caption.
constexpr char kTitle[] = "澄屿基金单封打印";

// The help or the version text on standard output; a text that did not get there (a full
// device, a closed pipe) is a failure.
int showText(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        const zedi::Message failed(zedi::MessageId::CannotWriteStandardOutput,
                                   {zedi::systemErrorPart(errno)});
        std::fprintf(stderr, "%s: %s\n", kTitle, zedi::englishText(failed).c_str());
        return zedi::kExitJobFailed;
    }
    return zedi::kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    zedi::catchStopSignals();
    // Held until Qt has connected to the display it found answering.
    std::unique_ptr<appkit::X11Connection> displayProbe = appkit::prepareEnvironment();

    const zedi::ProgramOptions options =
        zedi::parseProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.action) {
        case zedi::ProgramOptions::Action::ShowHelp:
            return showText(appkit::commandLineText("Help", zedi::usageText()));
        case zedi::ProgramOptions::Action::ShowVersion:
            return showText(zedi::versionText());
        case zedi::ProgramOptions::Action::UsageError:
            // Told to the person who typed the command line, in their language; a failure of
            // a job is told in English for the scripts that read it.
            std::fprintf(
                stderr, "%s: %s\n%s\n", kTitle,
                zedi::escapedControls(appkit::usageErrorText(options.refusal)).c_str(),
                appkit::commandLineText("UsageError", "Try 'ZediRararCY --help'.").c_str());
            return zedi::kExitUsage;
        case zedi::ProgramOptions::Action::RunJob:
            break;
    }
    if (!options.batchList) {
        zedi::leaveStopSignalsToTheSystem();
    }

    // Qt sees the program name only: a job argument such as "-platform" or "-style" is the
    // caller's, not Qt's.
    int qtArgc = 1;
    appkit::Application application(qtArgc, argv, QString::fromUtf8(kTitle));
    displayProbe.reset();
    if (options.reprint) {
        return zedi::runReprint(options, application.title());
    }
    if (options.check) {
        application.fontsReady();
        return zedi::runCheck(options);
    }
    if (options.batchList) {
        application.fontsReady();
        return zedi::runBatch(options, application.title());
    }
    zedi::SingleRunOutput out(application, options);
    zedi::TfrmZediRararCY form(application, options, out);
    return application.exec();
}
