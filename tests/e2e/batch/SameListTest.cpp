// Two runs on one list at the same time, as when a share is retried while its first run still
// works: every document comes out once, and each line of either run is done, done earlier or
// left to the other run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "ResultLines.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kDocuments = 200;

void expectEveryLineDoneOrLeft(const std::vector<nlohmann::json>& lines) {
    for (const nlohmann::json& line : lines) {
        EXPECT_TRUE(line["status"] == "done" || line["status"] == "busy") << line;
    }
}

TEST(SameListTest, TwoRunsWritingPdfsMakeEachDocumentOnce) {
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), kDocuments);
    const std::vector<std::string> args = {
        "--jobs", "2", "--pdf-dir", (dir / "out").string(), "--batch", (dir / "list").string()};
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    RunningProgram first(args, dir / "a");
    RunningProgram second(args, dir / "b");
    const RunResult a = first.finish();
    const RunResult b = second.finish();
    EXPECT_EQ(a.exitStatus, 0) << a.err;
    EXPECT_EQ(b.exitStatus, 0) << b.err;
    const std::vector<nlohmann::json> linesA = resultLines(a.out);
    const std::vector<nlohmann::json> linesB = resultLines(b.out);
    EXPECT_EQ(linesA.size(), static_cast<std::size_t>(kDocuments));
    EXPECT_EQ(linesB.size(), static_cast<std::size_t>(kDocuments));
    expectEveryLineDoneOrLeft(linesA);
    expectEveryLineDoneOrLeft(linesB);
    EXPECT_EQ(folderEntries(dir / "out").size(), static_cast<std::size_t>(kDocuments));
    for (const std::string& name : names) {
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
}

// Printing, the runs share their results file: a document the other run printed is done there
// before its data file goes. With --wait each also asks the spooler for the other's job of a
// document before printing it.
class SamePrintedListTest : public ::testing::TestWithParam<bool> {};

TEST_P(SamePrintedListTest, TwoPrintingRunsSendEachDocumentToTheSpoolerOnce) {
    const bool wait = GetParam();
    PrivateSpooler spooler("--no-printer");
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    ASSERT_TRUE(spooler.addNullQueue("Null"));
    // Waiting, each document waits for its job to end: fewer keep the run short.
    const int documents = wait ? 40 : kDocuments;
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), documents);
    std::vector<std::string> args = {"--printer", "Null",
                                     "--results", (dir / "r.jsonl").string(),
                                     "--batch",   (dir / "list").string()};
    if (wait) {
        args.insert(args.begin(), "--wait");
    }
    const EnvChanges env = {{"CUPS_SERVER", spooler.socket()}};
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    RunningProgram first(args, dir / "a", env);
    RunningProgram second(args, dir / "b", env);
    const RunResult a = first.finish();
    const RunResult b = second.finish();
    EXPECT_EQ(a.exitStatus, 0) << a.err;
    EXPECT_EQ(b.exitStatus, 0) << b.err;
    const std::vector<nlohmann::json> lines = resultLines(readFile(dir / "r.jsonl"));
    expectEveryLineDoneOrLeft(lines);
    std::size_t done = 0;
    for (const nlohmann::json& line : lines) {
        done += line["status"] == "done" ? 1 : 0;
    }
    EXPECT_EQ(done, static_cast<std::size_t>(documents));
    EXPECT_EQ(spooler.jobs().size(), static_cast<std::size_t>(documents));
    for (const std::string& name : names) {
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Waiting, SamePrintedListTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Waiting" : "Accepted");
});

}  // namespace
}  // namespace e2e
