// Cancel in the progress window of a printing: no job at all, the data file stays.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

constexpr const char* kProgramName = "澄屿基金单封打印";

TEST(CancelTest, CancelInTheProgressWindowSendsNoJobAndKeepsTheDataFile) {
    VirtualDisplay display;
    if (!display.available()) {
        GTEST_SKIP() << "no Xvfb here";
    }
    PrivateSpooler spooler;
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    ASSERT_TRUE(spooler.tool("cupsdisable", "PDF"));  // a job that got through would stay there
    TempDir dir;
    // About 2,000 pages: the rendering lasts far longer than finding the window takes.
    const std::string statement = statementFile(20000);
    writeFile(dir / "long.dat", statement);
    RunningProgram program({"long.dat"}, dir.path(),
                           {{"DISPLAY", display.name()}, {"CUPS_SERVER", spooler.socket()}});
    const std::string onDisplay = "DISPLAY=" + display.name() + " LC_ALL=C.UTF-8 ";
    const auto window = waitForWindow(program, onDisplay, kStatementTitle);
    ASSERT_TRUE(window) << program.finish().err;
    // A key that arrives before the window takes input is lost: press until the program ends.
    for (int tries = 0; tries < 600 && program.running(); ++tries) {
        shellOutput(onDisplay + "xdotool key --window " + *window + " Escape 2>/dev/null");
        ::usleep(50'000);
    }
    if (program.running()) {
        program.signal(SIGKILL);  // a failure, not a hung test run
    }
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(run.err.rfind(
                  std::string(kProgramName) + ": printing cancelled; the data file is kept\n", 0),
              0U)
        << run.err;
    EXPECT_TRUE(readFile(dir / "long.dat") == statement) << "the data file is not kept as it was";
    EXPECT_TRUE(spooler.jobs().empty());
}

}  // namespace
}  // namespace e2e
