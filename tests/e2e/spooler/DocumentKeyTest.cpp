// Every printed job carries its document's key, and a waiting run that meets a document an
// earlier run sent (killed before it could tell how the job went) does not send it again: it
// finds the job at the spooler by the key and takes its end as the document's.
#include <csignal>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "ResultLines.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

int activeJobs(const PrivateSpooler& spooler) {
    int active = 0;
    for (const SpooledJob& job : spooler.jobs()) {
        const std::string& state = job.attributes.at("job-state");
        active += state == "pending" || state == "processing" || state == "held" ? 1 : 0;
    }
    return active;
}

std::string sha256Of(const fs::path& path) {
    const std::optional<std::string> out = shellOutput("sha256sum " + shellWord(path.string()));
    return out ? out->substr(0, 64) : std::string();
}

// A spooler with a queue "Null" whose jobs print nowhere, stopped: jobs stay pending there.
class StoppedNullQueue {
public:
    StoppedNullQueue() : spooler_("--no-printer") {
        ready_ = spooler_.available() && spooler_.addNullQueue("Null") &&
                 spooler_.tool("cupsdisable", "Null").has_value();
    }
    bool available() const { return spooler_.available(); }
    bool ready() const { return ready_; }
    PrivateSpooler& spooler() { return spooler_; }
    EnvChanges env() const { return {{"CUPS_SERVER", spooler_.socket()}}; }

private:
    PrivateSpooler spooler_;
    bool ready_ = false;
};

#define NEED_STOPPED_QUEUE(queue)                                                \
    if (!(queue).available()) {                                                  \
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)"; \
    }                                                                            \
    ASSERT_TRUE((queue).ready())

// Runs the program until the spooler holds count active jobs of it, then kills it.
void killOnceQueued(const std::vector<std::string>& args, const fs::path& dir,
                    StoppedNullQueue& queue, int count) {
    RunningProgram program(args, dir, queue.env());
    EXPECT_TRUE(
        waitFor([&] { return activeJobs(queue.spooler()) >= count; }, std::chrono::seconds(120)));
    program.signal(SIGKILL);
    EXPECT_EQ(program.finish().exitStatus, -1);
}

TEST(DocumentKeyTest, AKilledWaitingBatchRunAgainSendsNoDocumentTwice) {
    StoppedNullQueue queue;
    NEED_STOPPED_QUEUE(queue);
    constexpr int kDocuments = 6;
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), kDocuments);
    std::map<std::string, std::string> keys;  // the key each document's job must carry
    for (int i = 0; i < kDocuments; ++i) {
        keys[sha256Of(dir / names[i])] = ",line=" + std::to_string(i + 1);
    }
    const std::vector<std::string> args = {"--wait",  "--printer", "Null", "--results",
                                           "r.jsonl", "--batch",   "list"};
    killOnceQueued(args, dir.path(), queue, kDocuments);
    // Killed: no line tells of the jobs, and every data file is still there.
    EXPECT_TRUE(resultLines(readFile(dir / "r.jsonl")).empty());

    // The rerun meets every document at the spooler: pending while the queue is still stopped,
    // completed once it has been started.
    RunningProgram rerun(args, dir.path(), queue.env());
    ASSERT_TRUE(queue.spooler().tool("cupsenable", "Null"));
    const RunResult run = rerun.finish();
    EXPECT_EQ(run.exitStatus, 0) << run.err;

    const std::vector<SpooledJob> jobs = queue.spooler().jobs();
    ASSERT_EQ(jobs.size(), static_cast<std::size_t>(kDocuments));
    std::map<int, std::string> keyOfJob;
    for (const SpooledJob& job : jobs) {
        EXPECT_EQ(job.attributes.at("job-state"), "completed");
        const std::string& key = job.attributes.at("document-name-supplied");
        ASSERT_EQ(key.rfind("sha256=", 0), 0u) << key;
        const std::string digest = key.substr(7, 64);
        ASSERT_TRUE(keys.contains(digest)) << key;
        // The file's own stamp, then the list line.
        EXPECT_EQ(key.substr(7 + 64, 7), ",inode=") << key;
        EXPECT_TRUE(key.ends_with(keys[digest])) << key;
        EXPECT_EQ(job.attributes.at("job-name").find("sha256"), std::string::npos);
        keyOfJob[job.id] = digest;
    }
    std::map<std::string, int> doneLines;
    for (const nlohmann::json& line : resultLines(readFile(dir / "r.jsonl"))) {
        ASSERT_EQ(line["status"], "done") << line;
        EXPECT_EQ(line["earlier"], true) << line;
        EXPECT_EQ(line["pages"], 0) << line;
        // The job that printed it is the one the killed run sent.
        ASSERT_TRUE(line["job"].is_number()) << line;
        EXPECT_EQ(keyOfJob[line["job"].get<int>()], line["data_sha256"]) << line;
        ++doneLines[line["data"].get<std::string>()];
    }
    EXPECT_EQ(doneLines.size(), static_cast<std::size_t>(kDocuments));
    for (const auto& [data, count] : doneLines) {
        EXPECT_EQ(count, 1) << data;
    }
    for (const std::string& name : names) {
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
}

TEST(DocumentKeyTest, AKilledWaitingSingleRunRunAgainSendsItsDocumentOnce) {
    StoppedNullQueue queue;
    NEED_STOPPED_QUEUE(queue);
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), 1);
    const std::string data = (dir / names[0]).string();
    const std::string digest = sha256Of(data);
    const std::vector<std::string> args = {"--no-error-box", "--wait", "--printer", "Null", data};
    killOnceQueued(args, dir.path(), queue, 1);
    ASSERT_TRUE(fs::exists(data));
    std::vector<SpooledJob> jobs = queue.spooler().jobs();
    ASSERT_EQ(jobs.size(), 1u);
    const int earlierJob = jobs[0].id;
    EXPECT_EQ(
        jobs[0].attributes.at("document-name-supplied").rfind("sha256=" + digest + ",inode=", 0),
        0u);

    RunningProgram rerun(args, dir.path(), queue.env());
    ASSERT_TRUE(queue.spooler().tool("cupsenable", "Null"));
    const RunResult run = rerun.finish();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("(job Null-" + std::to_string(earlierJob) + ")"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(data));
    jobs = queue.spooler().jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].attributes.at("job-state"), "completed");
}

// Sent by the earlier run and canceled there: the document never came out, so it is printed.
TEST(DocumentKeyTest, ADocumentWhoseEarlierJobWasCanceledIsPrinted) {
    StoppedNullQueue queue;
    NEED_STOPPED_QUEUE(queue);
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), 1);
    const std::string data = (dir / names[0]).string();
    const std::vector<std::string> args = {"--no-error-box", "--wait", "--printer", "Null", data};
    killOnceQueued(args, dir.path(), queue, 1);
    ASSERT_TRUE(queue.spooler().tool("cancel", "-a Null"));
    ASSERT_TRUE(queue.spooler().tool("cupsenable", "Null"));
    const RunResult run = runProgram(args, dir.path(), queue.env());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(fs::exists(data));
    const std::vector<SpooledJob> jobs = queue.spooler().jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].attributes.at("job-state"), "canceled");
    EXPECT_EQ(jobs[1].attributes.at("job-state"), "completed");
}

}  // namespace
}  // namespace e2e
