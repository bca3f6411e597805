// A spooler restarted while a printed batch goes on (a package upgrade, a changed
// configuration): the batch waits for it, sends again what it had not taken whole, looks up
// what it took but could not confirm, and ends with every document done and on paper.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"
#include "ResultLines.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

#define NEED_SPOOLER(spooler)                                                    \
    if (!(spooler).available()) {                                                \
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)"; \
    }

constexpr const char* kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

// The job ids the logging device has run, one a line (a job run twice is there twice).
std::vector<int> printedJobs(const PrivateSpooler& spooler) {
    std::vector<int> ids;
    std::istringstream in(fs::exists(spooler.folder() / "log" / "printed")
                              ? readFile(spooler.folder() / "log" / "printed")
                              : std::string());
    for (int id = 0; in >> id;) {
        ids.push_back(id);
    }
    return ids;
}

// Waits until the device has run count jobs; false when the program ended first (or, bounded
// for a hang only, after a long while).
bool waitForPrinted(const PrivateSpooler& spooler, RunningProgram& program, std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < end) {
        if (printedJobs(spooler).size() >= count) {
            return true;
        }
        if (!program.running()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

struct RestartCase {
    const char* name;
    std::vector<std::string> waitOptions;  // before --batch
    const char* language;
};
void PrintTo(const RestartCase& c, std::ostream* os) {
    *os << c.name;
}

class RestartTest : public ::testing::TestWithParam<RestartCase> {};

TEST_P(RestartTest, ABatchRestartedTwiceIsAllDoneAndAllOnPaper) {
    constexpr int kDocuments = 60;
    const RestartCase& c = GetParam();
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.tool("lpadmin",
                             std::string("-p Q -E -v zedi-log:/ -P ") + kPpd + " >/dev/null 2>&1"));
    TempDir dir;
    std::string list;
    for (int i = 0; i < kDocuments; ++i) {
        writeFile(dir / ("c" + std::to_string(i) + ".dat"), dataFile("0", "0"));
        list += "c" + std::to_string(i) + ".dat\n";
    }
    writeFile(dir / "list", list);
    // Few jobs at the spooler at a time: the batch keeps pace with the device, so it is still
    // sending when the restarts come.
    writeFile(dir / "office.conf", "[General]\nmax_queued_jobs=4\n");
    std::vector<std::string> args = {"--printer", "Q", "--config", "office.conf"};
    args.insert(args.end(), c.waitOptions.begin(), c.waitOptions.end());
    args.insert(args.end(), {"--batch", "list"});
    RunningProgram program(
        args, dir.path(),
        {{"CUPS_SERVER", spooler.socket()}, {"LANG", c.language}, {"LC_ALL", c.language}});
    for (const std::size_t at : {kDocuments / 3, 2 * kDocuments / 3}) {
        ASSERT_TRUE(waitForPrinted(spooler, program, at)) << program.outputSoFar();
        ASSERT_TRUE(spooler.restart());
    }
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err.find("refused"), std::string::npos) << run.err;
    const bool results = !c.waitOptions.empty();
    const std::vector<nlohmann::json> lines =
        resultLines(results ? readFile(dir / "r.jsonl") : run.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kDocuments)) << run.out;
    // A document is done once the spooler has its job; the device may still be printing it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (spooler.tool("lpstat", "-o Q").value_or("x") != "" &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::vector<int> printed = printedJobs(spooler);
    const std::set<int> onPaper(printed.begin(), printed.end());
    std::set<int> jobs;
    for (const nlohmann::json& line : lines) {
        SCOPED_TRACE(line.dump());
        EXPECT_EQ(line["status"], "done");
        ASSERT_TRUE(line["job"].is_number());
        const int job = line["job"].get<int>();
        EXPECT_TRUE(onPaper.contains(job));
        jobs.insert(job);
    }
    EXPECT_EQ(jobs.size(), static_cast<std::size_t>(kDocuments)) << "one job a document";
    for (int i = 0; i < kDocuments; ++i) {
        EXPECT_FALSE(fs::exists(dir / ("c" + std::to_string(i) + ".dat"))) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Waits, RestartTest,
    ::testing::Values(RestartCase{"NotFollowed", {}, "C"},
                      RestartCase{"FollowedWithResults", {"--wait", "--results", "r.jsonl"}, "C"},
                      RestartCase{
                          "FollowedInChinese", {"--wait", "--results", "r.jsonl"}, "zh_CN.UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

// A destination gone when the spooler comes back (deleted while it was down): the spooler
// answers that it has no such printer, so the run says so at once rather than asking it again
// until the time is up.
TEST(VanishedQueueTest, AFollowedBatchWhoseQueueIsGoneAfterARestartIsToldSo) {
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.addNullQueue("Q"));
    ASSERT_TRUE(spooler.tool("cupsdisable", "Q"));
    TempDir dir;
    writeFile(dir / "c0.dat", dataFile("0", "0"));
    writeFile(dir / "list", "c0.dat\n");
    RunningProgram program({"--wait", "--printer", "Q", "--batch", "list"}, dir.path(),
                           {{"CUPS_SERVER", spooler.socket()}});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (spooler.jobs().empty() && program.running() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(spooler.jobs().size(), 1U);
    ASSERT_TRUE(shellOutput("bash " TEST_SUPPORT_DIR "/spooler.sh stop " +
                            spooler.folder().string() + " >/dev/null"));
    const fs::path printers = spooler.folder() / "etc" / "printers.conf";
    std::string kept;
    bool inQ = false;
    std::istringstream conf(readFile(printers));
    for (std::string line; std::getline(conf, line);) {
        inQ = inQ || line == "<Printer Q>" || line == "<DefaultPrinter Q>";
        if (!inQ) {
            kept += line + "\n";
        }
        inQ = inQ && line != "</Printer>" && line != "</DefaultPrinter>";
    }
    writeFile(printers, kept);
    ASSERT_TRUE(spooler.restart());
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    const std::vector<nlohmann::json> lines = resultLines(run.out);
    ASSERT_EQ(lines.size(), 1U) << run.out;
    EXPECT_NE(
        lines[0]["error"].get<std::string>().find("printer \"Q\" is no longer at the spooler"),
        std::string::npos)
        << lines[0];
    EXPECT_TRUE(fs::exists(dir / "c0.dat"));
}

}  // namespace
}  // namespace e2e
