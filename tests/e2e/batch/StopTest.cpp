// A batch told to stop ends within its second whatever a document is doing, tells every list line
// it has read, and keeps the data file of every document not done; a batch that cannot have what
// it needs (open files, memory, the spooler) says so with the status a scheduler retries on.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"
#include "ResultLines.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Only a hang reaches this: a loaded machine may take many times the usual.
constexpr auto kHang = std::chrono::milliseconds(120s);

#define NEED_SPOOLER(spooler)                                                    \
    if (!(spooler).available()) {                                                \
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)"; \
    }

// A statement long enough that rendering it takes far longer than a stop may wait.
constexpr int kLongStatementRows = 50000;

TEST(StopTest, ADocumentStillBeingMadeDoesNotHoldTheStop) {
    TempDir dir;
    writeFile(dir / "first.dat", dataFile("0", "0"));
    writeFile(dir / "long.dat", statementFile(kLongStatementRows));
    writeFile(dir / "last.dat", dataFile("0", "0"));
    writeFile(dir / "list", "first.dat\nlong.dat\nlast.dat\n");
    RunningProgram program({"--jobs", "1", "--pdf-dir", "out", "--batch", "list"}, dir.path());
    // Once the first is told, the one worker is on the long statement (or about to take it).
    ASSERT_TRUE(waitFor([&] { return !resultLines(program.outputSoFar()).empty(); }, kHang));
    program.signal(SIGTERM);
    const bool ended = endsWithin(program, kHang);
    const RunResult run = program.finish();
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.exitStatus, 128 + SIGTERM) << run.err;
    const std::vector<nlohmann::json> lines = resultLines(run.out);
    ASSERT_EQ(lines.size(), 3U) << run.out;
    EXPECT_EQ(lines[0]["status"], "done");
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(lines[i]["status"], "not started") << lines[i];
        EXPECT_EQ(lines[i]["pages"], 0) << lines[i];
        EXPECT_TRUE(lines[i]["output"].is_null()) << lines[i];
    }
    EXPECT_EQ(lines[1]["data"], "long.dat");
    EXPECT_EQ(lines[2]["data"], "last.dat");
    EXPECT_TRUE(fs::exists(dir / "long.dat"));
    EXPECT_TRUE(fs::exists(dir / "last.dat"));
    // No PDF but the first, and no temporary file.
    EXPECT_EQ(folderEntries(dir / "out"), std::vector<std::string>{"first.pdf"});
}

// Printing with --wait, with room at the spooler for two jobs of five: the two sent are left
// there, the three never sent are told too, and a rerun on the same results file takes them all
// up again.
class StoppedWhileFollowingTest : public ::testing::TestWithParam<bool> {};

TEST_P(StoppedWhileFollowingTest, EveryListLineIsToldAndARerunFinishesTheList) {
    const bool resultsFile = GetParam();
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.tool("cupsdisable", "PDF"));
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), 5);
    writeFile(dir / "settings.ini", "[General]\nmax_queued_jobs=2\n");
    std::vector<std::string> args = {"--config", "settings.ini", "--wait", "--batch", "list"};
    if (resultsFile) {
        args.insert(args.begin(), {"--results", "results"});
    }
    const EnvChanges env = {{"CUPS_SERVER", spooler.socket()}};
    RunningProgram program(args, dir.path(), env);
    ASSERT_TRUE(waitFor(
        [&] {
            int active = 0;
            for (const SpooledJob& job : spooler.jobs()) {
                active += job.attributes.at("job-state") == "pending" ? 1 : 0;
            }
            return active == 2 || !program.running();
        },
        kHang));
    ASSERT_TRUE(program.running()) << program.finish().err;
    program.signal(SIGTERM);
    const bool ended = endsWithin(program, kHang);
    const RunResult run = program.finish();
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.exitStatus, 128 + SIGTERM) << run.err;
    const std::vector<nlohmann::json> lines =
        resultLines(resultsFile ? readFile(dir / "results") : run.out);
    ASSERT_EQ(lines.size(), names.size()) << run.out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(lines[i]["data"], (dir / names[i]).string());
        EXPECT_EQ(lines[i]["status"], i < 2 ? "at spooler" : "not started") << lines[i];
        EXPECT_EQ(lines[i]["job"].is_number(), i < 2) << lines[i];
        EXPECT_TRUE(fs::exists(dir / names[i]));
        if (resultsFile) {
            EXPECT_EQ(lines[i]["line"], i + 1) << lines[i];
        }
    }
    if (!resultsFile) {
        return;
    }
    // The jobs left at the spooler are found by their key and followed, not sent again.
    ASSERT_TRUE(spooler.tool("cupsenable", "PDF"));
    const RunResult rerun = runProgram(args, dir.path(), env);
    EXPECT_EQ(rerun.exitStatus, 0) << rerun.err;
    EXPECT_EQ(spooler.jobs().size(), names.size());
    for (const std::string& name : names) {
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Told, StoppedWhileFollowingTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "ToAResultsFile" : "OnStandardOutput");
                         });

// Documents that fail because of the spooler are the run's fault, not their own: with --results
// a scheduler is told to retry (4), without it a batch keeps its 1.
struct SpoolerFailureCase {
    const char* name;
    bool jammed;  // a printer that fails every job, followed with --wait; else a queue refusing
    bool results;
    int exitStatus;
};
void PrintTo(const SpoolerFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class SpoolerFailureTest : public ::testing::TestWithParam<SpoolerFailureCase> {};

TEST_P(SpoolerFailureTest, FailsWithTheStatusOfARunThatCouldNotGoOn) {
    const SpoolerFailureCase& c = GetParam();
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    std::vector<std::string> args = {"--printer", "Q", "--batch", "list"};
    if (c.jammed) {
        ASSERT_TRUE(spooler.addJammedQueue("Q"));
        args.insert(args.begin(), "--wait=60");
    } else {
        ASSERT_TRUE(spooler.addQueue("Q"));
        ASSERT_TRUE(spooler.tool("cupsreject", "Q"));
    }
    if (c.results) {
        args.insert(args.begin(), {"--results", "results"});
    }
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), 2);
    const RunResult run = runProgram(args, dir.path(), {{"CUPS_SERVER", spooler.socket()}});
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    const std::vector<nlohmann::json> lines =
        resultLines(c.results ? readFile(dir / "results") : run.out);
    ASSERT_EQ(lines.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(lines[i]["status"], "failed") << lines[i];
        EXPECT_TRUE(fs::exists(dir / names[i]));
    }
}

INSTANTIATE_TEST_SUITE_P(Spooler, SpoolerFailureTest,
                         ::testing::Values(SpoolerFailureCase{"RefusedWithResults", false, true, 4},
                                           SpoolerFailureCase{"RefusedWithoutResults", false, false,
                                                              1},
                                           SpoolerFailureCase{"AbortedWithResults", true, true, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Under a small open-file limit the batch works on fewer documents at once, and follows fewer
// jobs at once, and says so; none fails for want of a file descriptor.
class OpenFileLimitTest : public ::testing::TestWithParam<bool> {};

TEST_P(OpenFileLimitTest, CutsTheWorkersNotTheDocuments) {
    const bool printing = GetParam();
    std::optional<PrivateSpooler> spooler;
    std::string args = " --jobs 8 --pdf-dir pdfs --batch list";
    EnvChanges env;
    if (printing) {
        spooler.emplace();
        NEED_SPOOLER(*spooler);
        args = " --jobs 8 --wait=120 --batch list";
        env = {{"CUPS_SERVER", spooler->socket()}};
    }
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), 20);
    const int status =
        runAt("/bin/sh", dir,
              "-c " + shellWord("ulimit -n 16 && exec " + shellWord(ZEDI_PROGRAM) + args), env);
    const std::string err = readFile(dir / "err");
    EXPECT_EQ(status, 0) << err;
    EXPECT_NE(err.find("warning: the open-file limit (16 files) leaves room for "),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("Too many open files"), std::string::npos) << err;
    const std::vector<nlohmann::json> lines = resultLines(readFile(dir / "out"));
    ASSERT_EQ(lines.size(), names.size());
    for (const nlohmann::json& line : lines) {
        EXPECT_EQ(line["status"], "done") << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Batch, OpenFileLimitTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "PrintedAndFollowed" : "ToPdfs");
                         });

#ifndef ZEDI_SANITIZED
// Memory that runs out is a message and the status of a run that could not go on, never an
// abort: a streamed line longer than the address space the run may have.
TEST(StopTest, MemoryThatRunsOutIsTold) {
    TempDir dir;
    const int status =
        runAt("/bin/sh", dir,
              "-c " + shellWord("ulimit -v 786432 && head -c 900000000 /dev/zero | tr '\\0' a | " +
                                shellWord(ZEDI_PROGRAM) + " --results results --batch -"));
    const std::string err = readFile(dir / "err");
    EXPECT_EQ(status, 4) << err;
    EXPECT_NE(err.find(": Out of memory"), std::string::npos) << err;
}
#endif

}  // namespace
}  // namespace e2e
