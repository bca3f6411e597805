// Program entry: one document per process, printed by the driver form's start timer.
#include <QString>
#include <cstdio>
#include <string>
#include <vector>

#include "appkit/Application.h"
#include "driver/BatchRun.h"
#include "driver/ProgramOptions.h"
#include "driver/Reprint.h"
#include "driver/untZediRararCY.h"

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv) {
    appkit::prepareEnvironment();

    const zedi::ProgramOptions options =
        zedi::parseProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.action) {
        case zedi::ProgramOptions::Action::ShowHelp:
            std::fputs(zedi::usageText().c_str(), stdout);
            return zedi::kExitDone;
        case zedi::ProgramOptions::Action::ShowVersion:
            std::fputs(zedi::versionText().c_str(), stdout);
            return zedi::kExitDone;
        case zedi::ProgramOptions::Action::UsageError:
            std::fprintf(stderr, "ZediRararCY: %s\nTry 'ZediRararCY --help'.\n",
                         options.error.c_str());
            return zedi::kExitUsage;
        case zedi::ProgramOptions::Action::RunJob:
            break;
    }

    // Qt sees the program name only: a job argument such as "-platform" or "-style" is the
    // caller's, not Qt's.
    int qtArgc = 1;
    appkit::Application application(qtArgc, argv, u"澄屿基金单封打印"_s);
    if (options.reprint) {
        return zedi::runReprint(options, application.title());
    }
    if (options.batchList) {
        application.fontsReady();
        return zedi::runBatch(options, application.title());
    }
    zedi::TfrmZediRararCY form(application, options);
    return application.exec();
}
