// Runs nobody watches: a display that is set but gone, an option written after the data file,
// failures that must not wait for a click, the batch's progress on a terminal, and what is odd
// about a destination.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"
#include "TerminalRun.h"
#include "VirtualDisplay.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Nobody serves this display: Qt's default platform would abort on it.
const std::string kGoneDisplay = ":59123";

// ---- A display that is set but does not answer.

struct GoneDisplayCase {
    const char* name;
    std::vector<std::string> args;  // "@/" stands for the run's folder
    int exitStatus;
    std::string err;     // found in standard error; empty: nothing is written there
    std::string output;  // a file the run writes; empty: none
    bool dataFileKept;
};
void PrintTo(const GoneDisplayCase& c, std::ostream* os) {
    *os << c.name;
}

class GoneDisplayTest : public ::testing::TestWithParam<GoneDisplayCase> {};

TEST_P(GoneDisplayTest, RunsHeadlessAndOnlyThePreviewIsRefused) {
    const GoneDisplayCase& c = GetParam();
    TempDir dir;
    writeFile(dir / "c.dat", dataFile("0", "0"));
    writeFile(dir / "preview.dat", dataFile("0", "1"));
    writeFile(dir / "list.txt", (dir / "c.dat").string() + "\n");
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
        args.push_back(arg.rfind("@/", 0) == 0 ? (dir / arg.substr(2)).string() : arg);
    }
    const RunResult run = runProgram(args, dir.path(), {{"DISPLAY", kGoneDisplay}});
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    if (c.err.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    if (!c.output.empty()) {
        EXPECT_TRUE(pdfTitle(dir / c.output).has_value()) << c.output;
    }
    const std::string data = c.args.back() == "@/preview.dat" ? "preview.dat" : "c.dat";
    EXPECT_EQ(fs::exists(dir / data), c.dataFileKept);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, GoneDisplayTest,
    ::testing::Values(
        GoneDisplayCase{"Pdf", {"--pdf", "@/x.pdf", "@/c.dat"}, 0, "", "x.pdf", false},
        GoneDisplayCase{"TestPagePdf", {"--test-page", "--pdf", "@/t.pdf"}, 0, "", "t.pdf", true},
        GoneDisplayCase{"BatchOfPdfs",
                        {"--pdf-dir", "@/out", "--batch", "@/list.txt"},
                        0,
                        "",
                        "out/c.pdf",
                        false},
        // Printing gets as far as the spooler (none listens in the tests).
        GoneDisplayCase{"Print", {"@/c.dat"}, 1, "the print spooler is not running", "", true},
        GoneDisplayCase{"Preview", {"@/preview.dat"}, 1, "preview needs a display", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A display that resets whenever its last client leaves (Xvfb's default, xvfb-run).

TEST(ResettingDisplayTest, RunAfterRunGetsTheDisplayAndNoneAborts) {
    const VirtualDisplay display(VirtualDisplay::Reset::WhenLastClientLeaves);
    if (!display.available()) {
        GTEST_SKIP() << "no Xvfb here";
    }
    TempDir dir;
    // Each run is the server's only client: it leaves the server to reset as the next starts.
    for (int run = 0; run < 30; ++run) {
        writeFile(dir / "c.dat", dataFile("0", "0"));
        const RunResult result =
            runProgram({"--pdf", (dir / "c.pdf").string(), (dir / "c.dat").string()}, dir.path(),
                       {{"DISPLAY", display.name()}});
        // Qt refused by the server would abort, or go on offscreen saying so.
        ASSERT_EQ(result.exitStatus, 0) << "run " << run << ": " << result.err;
        ASSERT_EQ(result.err, "") << "run " << run;
        fs::remove(dir / "c.pdf");
    }
}

// ---- An option after the data file.

TEST(LateOptionTest, IsAUsageErrorAndNothingIsPrintedOrDeleted) {
    TempDir dir;
    writeFile(dir / "late.dat", dataFile("0", "0"));
    for (const auto& [args, late] :
         {std::pair<std::vector<std::string>, std::string>{{"late.dat", "--pdf", "late.pdf"},
                                                           "--pdf"},
          std::pair<std::vector<std::string>, std::string>{{"late.dat", "--pdf=late.pdf"},
                                                           "--pdf=late.pdf"},
          std::pair<std::vector<std::string>, std::string>{
              {"late.dat", "123456789012345|", "--printer"}, "--printer"}}) {
        const RunResult run = runProgram(args, dir.path());
        EXPECT_EQ(run.exitStatus, 2);
        // Usage errors start with the name job errors start with.
        EXPECT_EQ(
            run.err.rfind("澄屿基金单封打印: options go before the data file: " + late + "\n", 0),
            0U)
            << run.err;
        EXPECT_TRUE(fs::exists(dir / "late.dat"));
        EXPECT_FALSE(fs::exists(dir / "late.pdf"));
    }
}

// ---- Failures nobody has to click away.

class ErrorBoxTest : public ::testing::Test {
protected:
    // Runs a job that fails (its data file is missing) on a display; a box shown would wait
    // for a click, so the run is ended after a generous bound and counted as hanging.
    RunResult failOnDisplay(const std::vector<std::string>& options, const std::string& settings) {
        std::vector<std::string> args = options;
        EnvChanges env{{"DISPLAY", display_->name()}};
        if (!settings.empty()) {
            writeFile(dir_ / "z.conf", settings);
            args.insert(args.begin(), "--config=" + (dir_ / "z.conf").string());
        }
        args.push_back((dir_ / "missing.dat").string());
        RunningProgram program(args, dir_.path(), env);
        for (int i = 0; i < 600 && program.running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        hung_ = program.running();
        program.signal(SIGKILL);
        return program.finish();
    }

    static void SetUpTestSuite() { display_ = new VirtualDisplay(); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        if (!display_->available()) {
            GTEST_SKIP() << "no Xvfb";
        }
    }

    static inline VirtualDisplay* display_ = nullptr;
    TempDir dir_;
    bool hung_ = false;
};

TEST_F(ErrorBoxTest, SwitchedOffByTheOptionOrTheSettings) {
    for (const auto& [options, settings] :
         {std::pair<std::vector<std::string>, std::string>{{"--no-error-box"}, ""},
          std::pair<std::vector<std::string>, std::string>{{}, "[General]\nerror_box=no\n"},
          std::pair<std::vector<std::string>, std::string>{{"--no-error-box"},
                                                           "[General]\nerror_box=yes\n"}}) {
        const RunResult run = failOnDisplay(options, settings);
        EXPECT_FALSE(hung_) << "an error box waited for a click";
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.err.find("Cannot open file " + (dir_ / "missing.dat").string()),
                  std::string::npos)
            << run.err;
    }
}

// ---- The batch's progress on a terminal.

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string list;
        for (int i = 0; i < kDocuments; ++i) {
            const std::string name = "d" + std::to_string(i) + ".dat";
            // Every third one fails: its file is missing.
            if (i % 3 != 2) {
                writeFile(dir_ / name, dataFile("0", "0"));
            }
            list += (dir_ / name).string() + "\n";
        }
        writeFile(dir_ / "list.txt", list);
    }

    static constexpr int kDocuments = 9;
    TempDir dir_;
};

TEST_F(ProgressTest, ResultLinesStandAloneAndASummaryEnds) {
    const TerminalRun run = runOnTerminal(
        {"--jobs=2", "--pdf-dir", (dir_ / "out").string(), "--batch", (dir_ / "list.txt").string()},
        dir_.path());
    EXPECT_EQ(run.exitStatus, 1);
    ASSERT_FALSE(run.screen.empty()) << run.bytes;
    int results = 0;
    for (std::size_t i = 0; i + 1 < run.screen.size(); ++i) {
        const std::string& line = run.screen[i];
        // Every line left on the screen but the last is one whole result line.
        EXPECT_TRUE(line.rfind("{\"data\": ", 0) == 0 && line.back() == '}') << line;
        ++results;
    }
    EXPECT_EQ(results, kDocuments);
    EXPECT_EQ(run.screen.back(), "done 6, failed 3");
    // While it ran the line counted done and failed apart.
    EXPECT_NE(run.bytes.find(" / 9: done "), std::string::npos) << run.bytes;
    EXPECT_NE(run.bytes.find(", failed 1"), std::string::npos) << run.bytes;
}

TEST_F(ProgressTest, AnInterruptedBatchSaysHowManyWereNotStarted) {
    constexpr int kMany = 300;
    std::string list;
    for (int i = 0; i < kMany; ++i) {
        const std::string name = "m" + std::to_string(i) + ".dat";
        writeFile(dir_ / name, dataFile("0", "0"));
        list += (dir_ / name).string() + "\n";
    }
    writeFile(dir_ / "many.txt", list);
    bool sent = false;
    const TerminalRun run = runOnTerminal(
        {"--jobs=1", "--pdf-dir", (dir_ / "out").string(), "--batch", (dir_ / "many.txt").string()},
        dir_.path(), {}, [&sent](const std::string& soFar, int pid) {
            if (!sent && soFar.find("}\r\n") != std::string::npos) {
                ::kill(pid, SIGTERM);
                sent = true;
            }
        });
    EXPECT_EQ(run.exitStatus, 128 + SIGTERM);
    ASSERT_FALSE(run.screen.empty());
    std::smatch numbers;
    const std::string summary = run.screen.back();
    ASSERT_TRUE(std::regex_match(summary, numbers,
                                 std::regex("done (\\d+), failed (\\d+), not started (\\d+)")))
        << summary;
    const int done = std::stoi(numbers[1]);
    const int failed = std::stoi(numbers[2]);
    const int notStarted = std::stoi(numbers[3]);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(done + failed + notStarted, kMany);
    // What the summary counts is what is on disk: a data file for each one not started.
    int kept = 0;
    for (int i = 0; i < kMany; ++i) {
        kept += fs::exists(dir_ / ("m" + std::to_string(i) + ".dat")) ? 1 : 0;
    }
    EXPECT_EQ(kept, notStarted);
}

// A destination that a settings file names and the spooler does not have: the message says
// which file and key to mend, for a single run and for a batch.
TEST(NamedDestinationTest, AMissingOneNamesTheFileAndKey) {
    PrivateSpooler spooler;
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    TempDir dir;
    writeFile(dir / "c.dat", dataFile("0", "0"));
    writeFile(dir / "list.txt", "c.dat\n");
    writeFile(dir / "z.conf", "[certificate]\nprinter=Nowhere\n");
    const std::string expected =
        "cannot print: no printer named \"Nowhere\" (named by "
        "[certificate] printer in " +
        (dir / "z.conf").string() + "); lpstat -p lists the printers";
    const std::string config = "--config=" + (dir / "z.conf").string();
    const EnvChanges env{{"CUPS_SERVER", spooler.socket()}};
    const RunResult single = runProgram({config, "c.dat"}, dir.path(), env);
    EXPECT_EQ(single.exitStatus, 1);
    EXPECT_NE(single.err.find(expected), std::string::npos) << single.err;
    const RunResult batch = runProgram({config, "--batch", "list.txt"}, dir.path(), env);
    EXPECT_EQ(batch.exitStatus, 1);
    const std::string inJson = std::regex_replace(expected, std::regex("\""), std::string("\\\""));
    EXPECT_NE(batch.out.find(inJson), std::string::npos) << batch.out;
    EXPECT_TRUE(fs::exists(dir / "c.dat"));
    EXPECT_TRUE(spooler.jobs().empty());
}

// ---- A tray the destination's PPD does not list: a warning, and the job still goes.

struct TrayCase {
    const char* name;
    std::string tray;
    std::string warning;  // expected on standard error; empty: none
};
void PrintTo(const TrayCase& c, std::ostream* os) {
    *os << c.name;
}

class TrayTest : public ::testing::TestWithParam<TrayCase> {};

TEST_P(TrayTest, AnUnlistedTrayIsAWarning) {
    PrivateSpooler spooler;
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    TempDir dir;
    writeFile(dir / "trays.ppd",
              readFile("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd") +
                  "\n*OpenUI *InputSlot/Media Source: PickOne\n"
                  "*OrderDependency: 20 AnySetup *InputSlot\n*DefaultInputSlot: Upper\n"
                  "*InputSlot Upper/Upper Tray: \"\"\n*InputSlot Lower/Lower Tray: \"\"\n"
                  "*CloseUI: *InputSlot\n");
    ASSERT_TRUE(spooler.addQueue("Trays", (dir / "trays.ppd").string()));
    ASSERT_TRUE(spooler.tool("cupsdisable", "Trays").has_value());  // the job stays readable
    writeFile(dir / "c.dat", dataFile("0", "0"));
    writeFile(dir / "z.conf",
              "[General]\nprinter=Trays\n[printer.Trays]\ninput_slot=" + GetParam().tray + "\n");
    const RunResult run =
        runProgram({"--config=z.conf", "c.dat"}, dir.path(), {{"CUPS_SERVER", spooler.socket()}});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // The held job is said to wait in the stopped queue.
    const std::string stopped =
        "澄屿基金单封打印: warning: printer \"Trays\" is stopped: Paused; the document waits "
        "there and prints once the queue is started\n";
    if (GetParam().warning.empty()) {
        EXPECT_EQ(run.err, stopped);
    } else {
        EXPECT_EQ(run.err, "澄屿基金单封打印: warning: " + GetParam().warning + "\n" + stopped);
    }
    EXPECT_FALSE(fs::exists(dir / "c.dat"));
    const std::vector<SpooledJob> jobs = spooler.jobs();
    ASSERT_EQ(jobs.size(), 1U);
    EXPECT_EQ(jobs[0].attributes.at("InputSlot"), GetParam().tray);

    const RunResult check = runProgram({"--check", "--config=z.conf", "--test-page"}, dir.path(),
                                       {{"CUPS_SERVER", spooler.socket()}});
    EXPECT_EQ(check.exitStatus, 0);
    EXPECT_EQ(check.out.find("warning: ") != std::string::npos, !GetParam().warning.empty())
        << check.out;

    writeFile(dir / "c.dat", dataFile("0", "0"));
    writeFile(dir / "list.txt", "c.dat\n");
    const RunResult batch = runProgram({"--config=z.conf", "--batch", "list.txt"}, dir.path(),
                                       {{"CUPS_SERVER", spooler.socket()}});
    EXPECT_EQ(batch.exitStatus, 0) << batch.err;
    EXPECT_EQ(batch.err.find("warning: ") != std::string::npos, !GetParam().warning.empty())
        << batch.err;
    if (!GetParam().warning.empty()) {
        EXPECT_NE(batch.err.find(GetParam().warning), std::string::npos) << batch.err;
    }
    EXPECT_EQ(spooler.jobs().size(), 2U);
}

INSTANTIATE_TEST_SUITE_P(
    Trays, TrayTest,
    ::testing::Values(TrayCase{"Listed", "Lower", ""},
                      TrayCase{"Unlisted", "Middle",
                               "the PPD of Trays lists no tray \"Middle\" (its trays: Upper, "
                               "Lower); the job is sent all the same"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
