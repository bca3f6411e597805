// From the rendered pages to the paper: jobs followed until the printer has printed them,
// batches that the spooler's limits never fail, a spooler that does not answer, and nothing left
// behind in the temporary folder.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kProgramName = "澄屿基金单封打印";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The jobs of the spooler that still wait or print.
int activeJobs(const PrivateSpooler& spooler) {
    int active = 0;
    for (const SpooledJob& job : spooler.jobs()) {
        const std::string& state = job.attributes.at("job-state");
        active += state == "pending" || state == "processing" || state == "held" ? 1 : 0;
    }
    return active;
}

// Waits (bounded) until the spooler holds count active jobs.
bool waitForActiveJobs(const PrivateSpooler& spooler, int count) {
    for (int tries = 0; tries < 400; ++tries) {
        if (activeJobs(spooler) >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

#define NEED_SPOOLER(spooler)                                                    \
    if (!(spooler).available()) {                                                \
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)"; \
    }

// ---- --wait and wait_for_printer: done only once the job is completed.

enum class Queue { Working, Jammed, Stopped };

struct WaitCase {
    const char* name;
    Queue queue;
    std::vector<std::string> options;
    std::string settings;  // the settings file; none when empty
    int exitStatus;
    std::string message;  // what standard error holds after the program's name; "" nothing
    // The job's state at the spooler once the program has ended; "" where it is not settled
    // then (a job not followed is still on its way).
    std::string jobState;
    double leastSeconds;  // the run takes at least this long
};
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

class WaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitTest, TheDocumentIsDoneOnlyOnceItsJobIsCompleted) {
    const WaitCase& c = GetParam();
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(c.queue == Queue::Jammed ? spooler.addJammedQueue("Q") : spooler.addNullQueue("Q"));
    if (c.queue == Queue::Stopped) {
        ASSERT_TRUE(spooler.tool("cupsdisable", "Q"));
    }
    TempDir dir;
    const std::string data = dataFile("0", "0");
    writeFile(dir / "job.dat", data);
    std::vector<std::string> args = {"--printer", "Q"};
    if (!c.settings.empty()) {
        writeFile(dir / "office.conf", c.settings);
        args.insert(args.end(), {"--config", "office.conf"});
    }
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("job.dat");

    const auto start = Clock::now();
    const RunResult run = runProgram(args, dir.path(), {{"CUPS_SERVER", spooler.socket()}});
    const double seconds = secondsSince(start);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    if (c.message.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.err.rfind(std::string(kProgramName) + ": " + c.message, 0), 0U) << run.err;
    }
    EXPECT_EQ(fs::exists(dir / "job.dat"), c.exitStatus != 0);
    EXPECT_GE(seconds, c.leastSeconds);
    const std::vector<SpooledJob> jobs = spooler.jobs();
    ASSERT_EQ(jobs.size(), 1U);
    if (!c.jobState.empty()) {
        EXPECT_EQ(jobs[0].attributes.at("job-state"), c.jobState);
    }
}

const std::string kJammed = "printer \"Q\" did not print job 1: ";

INSTANTIATE_TEST_SUITE_P(
    Printer, WaitTest,
    ::testing::Values(
        WaitCase{"WorkingPrinter", Queue::Working, {"--wait"}, "", 0, "", "completed", 0},
        WaitCase{"JammedPrinter", Queue::Jammed, {"--wait"}, "", 1, kJammed, "aborted", 0},
        WaitCase{"JammedPrinterFromTheSettings",
                 Queue::Jammed,
                 {},
                 "wait_for_printer=60\n",
                 1,
                 kJammed,
                 "aborted",
                 0},
        // Not followed: done once accepted, as without the option.
        WaitCase{"JammedPrinterNotFollowed", Queue::Jammed, {"--wait=0"}, "", 0, "", "", 0},
        WaitCase{"StoppedQueueTimesOut",
                 Queue::Stopped,
                 {"--wait=2"},
                 "",
                 1,
                 "printer \"Q\" did not print job 1: not completed after 2 s; printer \"Q\" is "
                 "stopped: Paused; the data file is kept\n",
                 "canceled",
                 2},
        // The option wins over the settings.
        WaitCase{"StoppedQueueTimesOutByTheOption",
                 Queue::Stopped,
                 {"--wait=2"},
                 "wait_for_printer=600\n",
                 1,
                 "printer \"Q\" did not print job 1: not completed after 2 s; printer \"Q\" is "
                 "stopped: Paused; the data file is kept\n",
                 "canceled",
                 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaitTest, TheSpoolersReasonIsInTheMessage) {
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.addJammedQueue("Q"));
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    const RunResult run = runProgram({"--printer", "Q", "--wait", "job.dat"}, dir.path(),
                                     {{"CUPS_SERVER", spooler.socket()}});
    EXPECT_EQ(run.exitStatus, 1);
    const std::vector<SpooledJob> jobs = spooler.jobs();
    ASSERT_EQ(jobs.size(), 1U);
    // As the spooler gives it: its job-state-reasons, then the printer's message.
    const std::string reasons = jobs[0].attributes.at("job-state-reasons");
    ASSERT_FALSE(reasons.empty());
    EXPECT_NE(run.err.find(kJammed + reasons), std::string::npos) << run.err << reasons;
}

// ---- Batches: every job followed, and the spooler's limits never fail a document.

struct BatchWaitCase {
    const char* name;
    Queue queue;
    const char* status;
    const char* jobState;
    bool dataKept;
};
void PrintTo(const BatchWaitCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchWaitTest : public ::testing::TestWithParam<BatchWaitCase> {};

TEST_P(BatchWaitTest, EveryDocumentIsFollowedToTheEndOfItsJob) {
    const BatchWaitCase& c = GetParam();
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(c.queue == Queue::Jammed ? spooler.addJammedQueue("Q") : spooler.addNullQueue("Q"));
    TempDir dir;
    std::string list;
    for (int i = 0; i < 4; ++i) {
        writeFile(dir / ("c" + std::to_string(i) + ".dat"), dataFile("0", "0"));
        list += "c" + std::to_string(i) + ".dat\n";
    }
    writeFile(dir / "list", list);
    const RunResult run =
        runProgram({"--printer", "Q", "--wait=60", "--jobs", "2", "--batch", "list"}, dir.path(),
                   {{"CUPS_SERVER", spooler.socket()}});
    EXPECT_EQ(run.exitStatus, c.dataKept ? 1 : 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 4U) << run.out;
    for (const std::string& line : lines) {
        EXPECT_NE(line.find(std::string("\"status\": \"") + c.status + "\""), std::string::npos)
            << line;
        EXPECT_NE(line.find(std::string("\"job_state\": \"") + c.jobState + "\""),
                  std::string::npos)
            << line;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fs::exists(dir / ("c" + std::to_string(i) + ".dat")), c.dataKept);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Printer, BatchWaitTest,
    ::testing::Values(BatchWaitCase{"WorkingPrinter", Queue::Working, "done", "completed", false},
                      BatchWaitCase{"JammedPrinter", Queue::Jammed, "failed", "aborted", true}),
    [](const auto& info) { return std::string(info.param.name); });

// count certificates c0.dat ... and their list.
void writeCertificates(const TempDir& dir, int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        writeFile(dir / ("c" + std::to_string(i) + ".dat"), dataFile("0", "0"));
        list += "c" + std::to_string(i) + ".dat\n";
    }
    writeFile(dir / "list", list);
}

// The job id of a result line; 0 when it has none.
int jobOf(const std::string& line) {
    const std::size_t at = line.find("\"job\": ");
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 7);
}

TEST(BatchLimitTest, AFullSpoolerIsWaitedForAndNoDocumentFails) {
    PrivateSpooler spooler("--max-jobs 50");
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.addNullQueue("Q"));
    ASSERT_TRUE(spooler.tool("cupsdisable", "Q"));
    TempDir dir;
    constexpr int kDocuments = 120;
    writeCertificates(dir, kDocuments);
    RunningProgram program({"--printer", "Q", "--batch", "list"}, dir.path(),
                           {{"CUPS_SERVER", spooler.socket()}});
    ASSERT_TRUE(waitForActiveJobs(spooler, 50));
    // The spooler stays full a while, the test's own input: what is checked holds however long.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(spooler.tool("cupsenable", "Q"));
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kDocuments));
    int lastJob = 0;
    for (int i = 0; i < kDocuments; ++i) {
        const std::string name = "c" + std::to_string(i) + ".dat";
        SCOPED_TRACE(name);
        EXPECT_EQ(lines[i].rfind("{\"data\": \"" + name + "\", \"status\": \"done\"", 0), 0U)
            << lines[i];
        EXPECT_GT(jobOf(lines[i]), lastJob);  // sent in the order of the list
        lastJob = jobOf(lines[i]);
        EXPECT_FALSE(fs::exists(dir / name));
    }
}

TEST(BatchLimitTest, TheBatchKeepsNoMoreThanMaxQueuedJobsOnTheSpooler) {
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.addNullQueue("Q"));
    ASSERT_TRUE(spooler.tool("cupsdisable", "Q"));
    TempDir dir;
    writeCertificates(dir, 30);
    writeFile(dir / "office.conf", "[General]\nmax_queued_jobs=10\n");
    RunningProgram program({"--printer", "Q", "--config", "office.conf", "--batch", "list"},
                           dir.path(), {{"CUPS_SERVER", spooler.socket()}});
    ASSERT_TRUE(waitForActiveJobs(spooler, 10));
    // Time for an eleventh that should not come: an absence has no state to wait for, only a
    // window to look in.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(spooler.jobs().size(), 10U);
    ASSERT_TRUE(spooler.tool("cupsenable", "Q"));
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(linesOf(run.out).size(), 30U);
}

// ---- A full spooler is told by its status, whichever limit it reached and whatever language
// it answers in (cupsd words its refusal in the client's language).

struct SpoolerLimitCase {
    const char* name;
    const char* limit;  // the private spooler's option for the limit
    const char* lang;
};
void PrintTo(const SpoolerLimitCase& c, std::ostream* os) {
    *os << c.name;
}

class SpoolerLimitTest : public ::testing::TestWithParam<SpoolerLimitCase> {};

TEST_P(SpoolerLimitTest, AStoppedQueueAtItsLimitIsWaitedForAndEveryDocumentIsDoneInOrder) {
    const SpoolerLimitCase& c = GetParam();
    PrivateSpooler spooler(std::string(c.limit) + " 50");
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.addNullQueue("Q"));
    ASSERT_TRUE(spooler.tool("cupsdisable", "Q"));
    TempDir dir;
    constexpr int kDocuments = 120;
    writeCertificates(dir, kDocuments);
    RunningProgram program(
        {"--printer", "Q", "--batch", "list"}, dir.path(),
        {{"CUPS_SERVER", spooler.socket()}, {"LANG", c.lang}, {"LC_ALL", c.lang}});
    // The spooler holds its limit and refuses the next job; the queue stays stopped a while
    // before it is started again.
    ASSERT_TRUE(waitForActiveJobs(spooler, 50));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // cupsenable resumes the queue and then fails on a request of its own that the spooler refuses
    // at a per-printer or per-user limit: the queue's state tells whether it runs.
    spooler.tool("cupsenable", "Q");
    const std::optional<std::string> queue = spooler.tool("lpstat", "-p Q");
    ASSERT_TRUE(queue && queue->find("enabled") != std::string::npos) << queue.value_or("");
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kDocuments));
    int lastJob = 0;
    for (int i = 0; i < kDocuments; ++i) {
        const std::string name = "c" + std::to_string(i) + ".dat";
        SCOPED_TRACE(name);
        EXPECT_EQ(lines[i].rfind("{\"data\": \"" + name + "\", \"status\": \"done\"", 0), 0U)
            << lines[i];
        EXPECT_GT(jobOf(lines[i]), lastJob);  // sent in the order of the list
        lastJob = jobOf(lines[i]);
        EXPECT_FALSE(fs::exists(dir / name));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SpoolerLimitTest,
    ::testing::Values(SpoolerLimitCase{"MaxJobsInChinese", "--max-jobs", "zh_CN.UTF-8"},
                      SpoolerLimitCase{"MaxJobsPerPrinter", "--max-jobs-per-printer", "C"},
                      SpoolerLimitCase{"MaxJobsPerUser", "--max-jobs-per-user", "C"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Interrupts: a batch ends at once whatever it waits for, and names the jobs it leaves at
// the spooler.

// A spooler that takes connections and never answers: a frozen cupsd as its clients see it. The
// socket listens and nobody accepts; the system completes the connections all the same.
class FrozenSpooler {
public:
    explicit FrozenSpooler(const fs::path& socket) : socket_(socket) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = socket.string();
        if (fd_ < 0 || path.size() >= sizeof address.sun_path) {
            return;
        }
        std::copy(path.begin(), path.end(), address.sun_path);
        ready_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 128) == 0;
    }
    ~FrozenSpooler() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        std::error_code ignored;
        fs::remove(socket_, ignored);
    }
    FrozenSpooler(const FrozenSpooler&) = delete;
    FrozenSpooler& operator=(const FrozenSpooler&) = delete;
    bool ready() const { return ready_; }
    // Whether a client has connected (and so waits for an answer) within the time.
    bool clientWaits(std::chrono::milliseconds within) const {
        pollfd listening{fd_, POLLIN, 0};
        return ::poll(&listening, 1, static_cast<int>(within.count())) == 1;
    }

private:
    fs::path socket_;
    int fd_ = -1;
    bool ready_ = false;
};

TEST(FrozenSpoolerTest, ASingleRunSaysTheSpoolerDoesNotAnswer) {
    TempDir dir;
    FrozenSpooler frozen(dir / "frozen.sock");
    ASSERT_TRUE(frozen.ready());
    writeFile(dir / "job.dat", dataFile("0", "0"));
    const RunResult run =
        runProgram({"job.dat"}, dir.path(), {{"CUPS_SERVER", (dir / "frozen.sock").string()}});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err,
              std::string(kProgramName) +
                  ": cannot print: the print spooler does not answer; the data file is kept\n");
    EXPECT_TRUE(fs::exists(dir / "job.dat"));
}

struct InterruptCase {
    const char* name;
    int signal;
    bool frozen;  // the spooler does not answer; else a stopped queue and --wait
};
void PrintTo(const InterruptCase& c, std::ostream* os) {
    *os << c.name;
}

class InterruptTest : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptTest, ABatchEndsAtOnceAndKeepsItsDataFiles) {
    const InterruptCase& c = GetParam();
    TempDir dir;
    writeCertificates(dir, 3);
    std::optional<FrozenSpooler> frozen;
    std::optional<PrivateSpooler> spooler;
    std::vector<std::string> args = {"--batch", "list"};
    std::string socket;
    if (c.frozen) {
        frozen.emplace(dir / "frozen.sock");
        ASSERT_TRUE(frozen->ready());
        socket = (dir / "frozen.sock").string();
    } else {
        spooler.emplace();
        NEED_SPOOLER(*spooler);
        ASSERT_TRUE(spooler->tool("cupsdisable", "PDF"));
        socket = spooler->socket();
        args.insert(args.begin(), "--wait");
    }
    RunningProgram program(args, dir.path(), {{"CUPS_SERVER", socket}});
    // The stop comes while the batch waits for the spooler, not while it is still starting:
    // every job is on the spooler and followed, or the batch has asked and waits for the answer.
    if (spooler) {
        ASSERT_TRUE(waitForActiveJobs(*spooler, 3));
    } else {
        ASSERT_TRUE(frozen->clientWaits(std::chrono::seconds(60)));
    }
    ASSERT_TRUE(program.running());
    program.signal(c.signal);
    // How soon it ends is benchmarks/stop-times.sh's to measure; here only a hang fails.
    const bool ended = endsWithin(program, std::chrono::seconds(20));
    const RunResult run = program.finish();
    ASSERT_TRUE(ended) << "still running 20 s after the signal";
    EXPECT_EQ(run.exitStatus, 128 + c.signal) << run.err;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(fs::exists(dir / ("c" + std::to_string(i) + ".dat")));
    }
    if (spooler) {
        EXPECT_EQ(activeJobs(*spooler), 3);  // left to the spooler
        // Each says so, with its job, so that a rerun need not send it again.
        const std::vector<std::string> lines = linesOf(run.out);
        ASSERT_EQ(lines.size(), 3U) << run.out;
        for (int i = 0; i < 3; ++i) {
            const std::string name = "c" + std::to_string(i) + ".dat";
            EXPECT_EQ(lines[i].rfind("{\"data\": \"" + name + "\", \"status\": \"at spooler\"", 0),
                      0U)
                << lines[i];
            EXPECT_GT(jobOf(lines[i]), 0) << lines[i];
        }
    } else {
        // Nothing reached the spooler: each is told not started.
        const std::vector<std::string> lines = linesOf(run.out);
        ASSERT_EQ(lines.size(), 3U) << run.out;
        for (const std::string& line : lines) {
            EXPECT_NE(line.find("\"status\": \"not started\""), std::string::npos) << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signal, InterruptTest,
    ::testing::Values(InterruptCase{"TermWhileTheSpoolerDoesNotAnswer", SIGTERM, true},
                      InterruptCase{"IntWhileTheSpoolerDoesNotAnswer", SIGINT, true},
                      InterruptCase{"TermWhileJobsAreFollowed", SIGTERM, false},
                      InterruptCase{"IntWhileJobsAreFollowed", SIGINT, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Nothing in the temporary folder, killed or not.

class KillTest : public ::testing::TestWithParam<int> {};

TEST_P(KillTest, AKilledPrintedBatchLeavesNothingInTheTemporaryFolder) {
    const int killAfterMs = GetParam();
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.tool("cupsdisable", "PDF"));
    TempDir dir;
    constexpr int kDocuments = 60;
    writeCertificates(dir, kDocuments);
    fs::create_directories(dir / "tmp");
    RunningProgram program({"--jobs", "2", "--batch", "list"}, dir.path(),
                           {{"CUPS_SERVER", spooler.socket()}, {"TMPDIR", (dir / "tmp").string()}});
    // The moment of the kill is the test's input, whatever the run has reached by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
    program.signal(SIGKILL);
    program.finish();
    EXPECT_TRUE(folderEntries(dir / "tmp").empty());
    // Every data file gone was sent: a kill between the two keeps the file, never the reverse.
    int gone = 0;
    for (int i = 0; i < kDocuments; ++i) {
        gone += fs::exists(dir / ("c" + std::to_string(i) + ".dat")) ? 0 : 1;
    }
    EXPECT_LE(gone, static_cast<int>(spooler.jobs().size()));
}

INSTANTIATE_TEST_SUITE_P(Moment, KillTest, ::testing::Values(150, 600, 1500));

TEST(KillTest, AWholePrintedBatchLeavesNothingInTheTemporaryFolder) {
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.tool("cupsdisable", "PDF"));
    TempDir dir;
    writeCertificates(dir, 5);
    fs::create_directories(dir / "tmp");
    const RunResult run =
        runProgram({"--batch", "list"}, dir.path(),
                   {{"CUPS_SERVER", spooler.socket()}, {"TMPDIR", (dir / "tmp").string()}});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(folderEntries(dir / "tmp").empty());
    EXPECT_EQ(spooler.jobs().size(), 5U);
}

// ---- Standard error holds the program's own messages only.

TEST(NoiseTest, FailedBatchDocumentsWriteNothingButTheirResultLines) {
    TempDir dir;
    writeFile(dir / "c.dat", dataFile("0", "0"));
    writeFile(dir / "list", "missing.dat\nc.dat\n");
    // The run's spooler is a socket nobody listens on: every document fails.
    const RunResult run = runProgram({"--batch", "list"}, dir.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(linesOf(run.out).size(), 2U);
    EXPECT_TRUE(fs::exists(dir / "c.dat"));
}

}  // namespace
}  // namespace e2e
