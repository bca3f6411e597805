// The preview window of a single document: the data file goes only once the window is closed,
// and a printing from the window that failed leaves the job failed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// ---- With a display: the preview window, and the data file goes once it is closed, unless
// another process put a new one in its place meanwhile.

enum class Meanwhile { Nothing, Delete, Replace };

struct PreviewCase {
    const char* name;
    Meanwhile meanwhile;  // done to the data file while the window is open
    // What is at the data file's path at the end: nullopt for nothing.
    std::optional<std::string> leftAtPath;
};
void PrintTo(const PreviewCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kNextJob = "the next document's data";

class PreviewTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewTest, TheDataFileGoesOnlyOnceTheWindowIsClosed) {
    const PreviewCase& c = GetParam();
    VirtualDisplay display;
    if (!display.available()) {
        GTEST_SKIP() << "no Xvfb here";
    }
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "1"));
    RunningProgram program({"job.dat"}, dir.path(), {{"DISPLAY", display.name()}});

    const std::string onDisplay = "DISPLAY=" + display.name() + " LC_ALL=C.UTF-8 ";
    const std::optional<std::string> window = waitForWindow(program, onDisplay, kCertificateTitle);
    ASSERT_TRUE(window) << program.finish().err;
    EXPECT_TRUE(fs::exists(dir / "job.dat"));
    if (c.meanwhile == Meanwhile::Delete) {
        fs::remove(dir / "job.dat");
    } else if (c.meanwhile == Meanwhile::Replace) {
        // As a calling system writes the next job: a new file renamed over the old name.
        writeFile(dir / "next.tmp", kNextJob);
        fs::rename(dir / "next.tmp", dir / "job.dat");
    }

    const std::string id = window->substr(0, window->find('\n'));
    // A key that arrives before the window takes input is lost: press until the program ends.
    for (int tries = 0; tries < 600 && program.running(); ++tries) {
        shellOutput(onDisplay + "xdotool key --window " + id + " Escape 2>/dev/null");
        ::usleep(50'000);
    }
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    if (c.leftAtPath) {
        EXPECT_EQ(readFile(dir / "job.dat"), *c.leftAtPath);
    } else {
        EXPECT_FALSE(fs::exists(dir / "job.dat"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    DataFile, PreviewTest,
    ::testing::Values(PreviewCase{"Untouched", Meanwhile::Nothing, std::nullopt},
                      PreviewCase{"DeletedMeanwhile", Meanwhile::Delete, std::nullopt},
                      PreviewCase{"ReplacedMeanwhile", Meanwhile::Replace, kNextJob}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Printing from the preview: a printing that failed, and was not followed by one that
// succeeded, leaves the job failed; its message is told once, when it happens.

constexpr const char* kProgramName = "澄屿基金单封打印";

// Presses key on window until the program has shown its error box, then closes the box. Keys
// that arrive while a printing runs (its command is off) or while the box is up (it is modal)
// do nothing, so pressing again cannot print twice.
void failOnePrinting(RunningProgram& program, const std::string& onDisplay,
                     const std::string& window) {
    const std::string find = onDisplay + "xdotool search --onlyvisible --name " +
                             shellWord(kProgramName) + " 2>/dev/null";
    std::optional<std::string> box;
    for (int tries = 0; tries < 300 && program.running() && !box; ++tries) {
        typeInto(onDisplay, window, "ctrl+p");
        ::usleep(100'000);
        box = shellOutput(find);
    }
    ASSERT_TRUE(box) << "no error box";
    const std::string id = box->substr(0, box->find('\n'));
    for (int tries = 0; tries < 300 && shellOutput(find); ++tries) {
        typeInto(onDisplay, id, "Return");
        ::usleep(100'000);
    }
}

// The lines of text that start with prefix.
int linesStartingWith(const std::string& text, const std::string& prefix) {
    int count = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        count += text.compare(at, prefix.size(), prefix) == 0 ? 1 : 0;
        at = end + 1;
    }
    return count;
}

TEST(PreviewPrintingTest, AFailedPrintingEndsTheJobFailedAndKeepsTheDataFile) {
    VirtualDisplay display;
    if (!display.available()) {
        GTEST_SKIP() << "no Xvfb here";
    }
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "1"));
    // The default spooler of a run is a socket nobody listens on: every printing fails.
    RunningProgram program({"job.dat"}, dir.path(), {{"DISPLAY", display.name()}});
    const std::string onDisplay = "DISPLAY=" + display.name() + " LC_ALL=C.UTF-8 ";
    const auto window = waitForWindow(program, onDisplay, kCertificateTitle);
    ASSERT_TRUE(window) << program.finish().err;

    ASSERT_NO_FATAL_FAILURE(failOnePrinting(program, onDisplay, *window));
    for (int tries = 0; tries < 600 && program.running(); ++tries) {
        typeInto(onDisplay, *window, "Escape");
        ::usleep(50'000);
    }
    if (program.running()) {
        program.signal(SIGKILL);  // a failure, not a hung test run
    }
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    // Told once: when it happened, not again on closing (a sanitizer build may add its report).
    EXPECT_EQ(linesStartingWith(run.err, std::string(kProgramName) + ": "), 1) << run.err;
    EXPECT_EQ(
        run.err.rfind(
            std::string(kProgramName) + ": cannot print: the print spooler is not running\n", 0),
        0U)
        << run.err;
    EXPECT_EQ(readFile(dir / "job.dat"), dataFile("0", "1"));
}

TEST(PreviewPrintingTest, APrintingThatSucceedsAfterAFailedOneEndsTheJobDone) {
    VirtualDisplay display;
    if (!display.available()) {
        GTEST_SKIP() << "no Xvfb here";
    }
    PrivateSpooler spooler;
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    ASSERT_TRUE(spooler.tool("cupsdisable", "PDF"));  // holds the job that gets through
    ASSERT_TRUE(spooler.tool("cupsreject", "PDF"));
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "1"));
    RunningProgram program({"job.dat"}, dir.path(),
                           {{"DISPLAY", display.name()}, {"CUPS_SERVER", spooler.socket()}});
    const std::string onDisplay = "DISPLAY=" + display.name() + " LC_ALL=C.UTF-8 ";
    const auto window = waitForWindow(program, onDisplay, kCertificateTitle);
    ASSERT_TRUE(window) << program.finish().err;

    ASSERT_NO_FATAL_FAILURE(failOnePrinting(program, onDisplay, *window));
    ASSERT_TRUE(spooler.tool("cupsaccept", "PDF"));
    // The window has taken a key already: one press prints once.
    typeInto(onDisplay, *window, "ctrl+p");
    std::string jobs;
    for (int tries = 0; tries < 300 && jobs.empty(); ++tries) {
        jobs = spooler.tool("lpstat", "-o PDF").value_or("");
        ::usleep(100'000);
    }
    EXPECT_EQ(std::count(jobs.begin(), jobs.end(), '\n'), 1) << jobs;
    for (int tries = 0; tries < 600 && program.running(); ++tries) {
        typeInto(onDisplay, *window, "Escape");
        ::usleep(50'000);
    }
    if (program.running()) {
        program.signal(SIGKILL);  // a failure, not a hung test run
    }
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(linesStartingWith(run.err, std::string(kProgramName) +
                                             ": cannot print: printer \"PDF\" refused the job"),
              1)
        << run.err;
    EXPECT_FALSE(fs::exists(dir / "job.dat"));
}

}  // namespace
}  // namespace e2e
