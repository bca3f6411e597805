// A request is the data file as its caller wrote it: the same bytes written again print again,
// on any queue; a file left untouched by a run that was killed is the same request, found
// wherever its job is, told by that queue's name and never cancelled by a run that did not
// send it.
#include <csignal>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "ResultLines.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A spooler with two queues, A and B, whose jobs print nowhere: each completed job is a sheet.
class TwoQueues {
public:
    TwoQueues() : spooler_("--no-printer") {
        ready_ = spooler_.available() && spooler_.addNullQueue("A") && spooler_.addNullQueue("B");
    }
    bool available() const { return spooler_.available(); }
    bool ready() const { return ready_; }
    PrivateSpooler& spooler() { return spooler_; }
    EnvChanges env() const { return {{"CUPS_SERVER", spooler_.socket()}}; }

    // The jobs of queue in each state.
    std::map<std::string, int> states(const std::string& queue) const {
        std::map<std::string, int> count;
        for (const SpooledJob& job : spooler_.jobs()) {
            if (job.queue == queue) {
                ++count[job.attributes.at("job-state")];
            }
        }
        return count;
    }
    int sheets(const std::string& queue) const {
        const std::map<std::string, int> count = states(queue);
        const auto found = count.find("completed");
        return found == count.end() ? 0 : found->second;
    }
    bool stop(const std::string& queue) const {
        return spooler_.tool("cupsdisable", queue).has_value();
    }
    bool start(const std::string& queue) const {
        return spooler_.tool("cupsenable", queue).has_value();
    }

private:
    PrivateSpooler spooler_;
    bool ready_ = false;
};

#define NEED_TWO_QUEUES(queues)                                                  \
    if (!(queues).available()) {                                                 \
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)"; \
    }                                                                            \
    ASSERT_TRUE((queues).ready())

// A single run with --wait on queue A is killed once its job waits there (A stopped): the data
// file stays as the caller wrote it, and so does the job.
int leaveAJobOnStoppedA(TwoQueues& queues, const fs::path& dir, const std::string& data) {
    EXPECT_TRUE(queues.stop("A"));
    RunningProgram program({"--no-error-box", "--wait", "--printer", "A", data}, dir, queues.env());
    EXPECT_TRUE(
        waitFor([&] { return queues.states("A")["pending"] == 1; }, std::chrono::seconds(120)));
    program.signal(SIGKILL);
    EXPECT_EQ(program.finish().exitStatus, -1);
    EXPECT_TRUE(fs::exists(data));
    const std::vector<SpooledJob> jobs = queues.spooler().jobs();
    return jobs.empty() ? 0 : jobs.back().id;
}

struct SecondCopyCase {
    const char* name;
    const char* secondQueue;
};

class SecondCopyTest : public ::testing::TestWithParam<SecondCopyCase> {};

// The customer asks for a second copy: the calling system writes the same bytes to a new file.
TEST_P(SecondCopyTest, TheSameBytesWrittenAgainPrintAgain) {
    TwoQueues queues;
    NEED_TWO_QUEUES(queues);
    TempDir dir;
    const std::string data = (dir / writeCertificates(dir.path(), 1)[0]).string();
    const std::string bytes = readFile(data);
    for (const char* queue : {"A", GetParam().secondQueue}) {
        writeFile(data, bytes);
        const RunResult run = runProgram({"--no-error-box", "--wait", "--printer", queue, data},
                                         dir.path(), queues.env());
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.err.find("printed this document"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(data));
    }
    EXPECT_EQ(queues.sheets("A") + queues.sheets("B"), 2);
    EXPECT_EQ(queues.sheets(GetParam().secondQueue),
              GetParam().secondQueue == std::string("A") ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Queues, SecondCopyTest,
                         ::testing::Values(SecondCopyCase{"SameQueue", "A"},
                                           SecondCopyCase{"OtherQueue", "B"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Next month's batch: new files whose bytes and list lines equal last month's all print.
TEST(RequestTest, NextMonthsBatchOfTheSameBytesPrintsEveryDocument) {
    TwoQueues queues;
    NEED_TWO_QUEUES(queues);
    constexpr int kDocuments = 20;
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), kDocuments);
    std::map<std::string, std::string> bytes;
    for (const std::string& name : names) {
        bytes[name] = readFile(dir / name);
    }
    const std::vector<std::string> args = {"--wait", "--printer", "A", "--batch", "list"};
    for (int month = 1; month <= 2; ++month) {
        for (const auto& [name, content] : bytes) {
            writeFile(dir / name, content);
        }
        const RunResult run = runProgram(args, dir.path(), queues.env());
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        for (const nlohmann::json& line : resultLines(run.out)) {
            EXPECT_EQ(line["status"], "done") << line;
            EXPECT_FALSE(line.contains("earlier")) << line;
            EXPECT_EQ(line["pages"], 1) << line;
        }
        EXPECT_EQ(queues.sheets("A"), month * kDocuments);
    }
}

// Out on A while its run was killed: run on B, the request is not printed again, and A, which
// has it, is named; --check says so beforehand.
TEST(RequestTest, AnUntouchedFileOutOnOneQueueIsNotPrintedOnAnother) {
    TwoQueues queues;
    NEED_TWO_QUEUES(queues);
    TempDir dir;
    const std::string data = (dir / writeCertificates(dir.path(), 1)[0]).string();
    const int job = leaveAJobOnStoppedA(queues, dir.path(), data);
    ASSERT_TRUE(queues.start("A"));
    ASSERT_TRUE(waitFor([&] { return queues.sheets("A") == 1; }, std::chrono::seconds(60)));
    const std::string named =
        "printer \"A\" printed this document (job A-" + std::to_string(job) + ")";

    const RunResult check =
        runProgram({"--check", "--wait", "--printer", "B", data}, dir.path(), queues.env());
    EXPECT_EQ(check.out.find("would print: yes"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("would print: no: " + named), std::string::npos) << check.out;
    EXPECT_TRUE(fs::exists(data));

    const RunResult run =
        runProgram({"--no-error-box", "--wait", "--verbose", "--printer", "B", data}, dir.path(),
                   queues.env());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("request id is A-" + std::to_string(job)), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(data));
    EXPECT_EQ(queues.sheets("A"), 1);
    EXPECT_TRUE(queues.states("B").empty());
}

// The paper jammed although the printer said completed: --print-again prints the same file.
TEST(RequestTest, PrintAgainPrintsWhatTheSpoolerHasAsCompleted) {
    TwoQueues queues;
    NEED_TWO_QUEUES(queues);
    TempDir dir;
    const std::string data = (dir / writeCertificates(dir.path(), 1)[0]).string();
    leaveAJobOnStoppedA(queues, dir.path(), data);
    ASSERT_TRUE(queues.start("A"));
    ASSERT_TRUE(waitFor([&] { return queues.sheets("A") == 1; }, std::chrono::seconds(60)));
    const RunResult run =
        runProgram({"--no-error-box", "--wait", "--print-again", "--printer", "A", data},
                   dir.path(), queues.env());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(fs::exists(data));
    EXPECT_EQ(queues.sheets("A"), 2);
}

// The request waits on stopped A: a run on B follows it there and, at its time limit, leaves
// it waiting: it was not this run's to cancel.
TEST(RequestTest, AJobWaitingElsewhereIsLeftThereAtTheTimeLimit) {
    TwoQueues queues;
    NEED_TWO_QUEUES(queues);
    TempDir dir;
    const std::string data = (dir / writeCertificates(dir.path(), 1)[0]).string();
    const int job = leaveAJobOnStoppedA(queues, dir.path(), data);
    const RunResult run = runProgram({"--no-error-box", "--wait=2", "--printer", "B", data},
                                     dir.path(), queues.env());
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("job A-" + std::to_string(job) +
                           " of an earlier run has not completed after 2 s; it is left waiting"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::exists(data));
    EXPECT_EQ(queues.states("A")["pending"], 1);
    EXPECT_TRUE(queues.states("B").empty());
    // Started, the queue prints it once; the run after that finds it out.
    ASSERT_TRUE(queues.start("A"));
    const RunResult rerun =
        runProgram({"--no-error-box", "--wait", "--printer", "B", data}, dir.path(), queues.env());
    EXPECT_EQ(rerun.exitStatus, 0) << rerun.err;
    EXPECT_EQ(queues.sheets("A"), 1);
    EXPECT_TRUE(queues.states("B").empty());
}

// A batch killed while its jobs wait on stopped A, run again on B: each document is A's, out
// there once A is started, or left waiting there (not cancelled) when A stays stopped.
class BatchOnAnotherQueueTest : public ::testing::TestWithParam<bool> {};

TEST_P(BatchOnAnotherQueueTest, FindsEachJobOnTheQueueThatHasIt) {
    const bool started = GetParam();
    TwoQueues queues;
    NEED_TWO_QUEUES(queues);
    constexpr int kDocuments = 3;
    TempDir dir;
    writeCertificates(dir.path(), kDocuments);
    ASSERT_TRUE(queues.stop("A"));
    {
        RunningProgram program({"--wait", "--printer", "A", "--batch", "list"}, dir.path(),
                               queues.env());
        EXPECT_TRUE(waitFor([&] { return queues.states("A")["pending"] == kDocuments; },
                            std::chrono::seconds(120)));
        program.signal(SIGKILL);
        EXPECT_EQ(program.finish().exitStatus, -1);
    }
    if (started) {
        ASSERT_TRUE(queues.start("A"));
        ASSERT_TRUE(
            waitFor([&] { return queues.sheets("A") == kDocuments; }, std::chrono::seconds(60)));
    }
    const RunResult run =
        runProgram({started ? "--wait" : "--wait=2", "--printer", "B", "--batch", "list"},
                   dir.path(), queues.env());
    EXPECT_EQ(run.exitStatus == 0, started) << run.err;
    const std::vector<nlohmann::json> lines = resultLines(run.out);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kDocuments));
    for (const nlohmann::json& line : lines) {
        EXPECT_EQ(line["status"], started ? "done" : "at spooler") << line;
        EXPECT_EQ(line["output"], "A") << line;
        EXPECT_TRUE(line["job"].is_number()) << line;
    }
    EXPECT_TRUE(queues.states("B").empty());
    EXPECT_EQ(queues.states("A")[started ? "completed" : "pending"], kDocuments);
}

INSTANTIATE_TEST_SUITE_P(QueueA, BatchOnAnotherQueueTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Started" : "StillStopped");
});

// Two printing runs over one list, no results file between them: each document is printed by
// one of them, and the other tells it busy or done, never failed.
TEST(RequestTest, TwoRunsOverOneListFailNothing) {
    TwoQueues queues;
    NEED_TWO_QUEUES(queues);
    constexpr int kDocuments = 200;
    TempDir dir;
    writeCertificates(dir.path(), kDocuments);
    const std::vector<std::string> args = {"--printer", "A", "--batch", (dir / "list").string()};
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    RunningProgram first(args, dir / "a", queues.env());
    RunningProgram second(args, dir / "b", queues.env());
    const RunResult one = first.finish();
    const RunResult two = second.finish();
    std::map<std::string, int> statuses;
    for (const RunResult* run : {&one, &two}) {
        EXPECT_EQ(run->exitStatus, 0) << run->err;
        for (const nlohmann::json& line : resultLines(run->out)) {
            ++statuses[line["status"].get<std::string>()];
        }
    }
    EXPECT_EQ(statuses["failed"], 0);
    EXPECT_EQ(statuses["done"], kDocuments);
    // One job a document, none of them dropped: each is a sheet once the queue gets to it.
    std::map<std::string, int> states = queues.states("A");
    int jobs = 0;
    for (const auto& [state, count] : states) {
        jobs += count;
    }
    EXPECT_EQ(jobs, kDocuments);
    EXPECT_EQ(states["aborted"] + states["canceled"], 0);
}

}  // namespace
}  // namespace e2e
