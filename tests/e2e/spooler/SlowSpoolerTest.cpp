// A spooler that answers late, restarts or forgets its jobs: a document whose paper may be out
// is never reported failed. cupsd stopped again and again for a moment (as a busy machine stops
// it) fails no document; one restarted while its jobs are followed has them followed on; a job
// it forgot is decided by the notice of its end.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Runs the program against a private cupsd with one null queue, Q, and judges it by exit status,
// error text, result lines and whether the data files are gone. The spooler is disturbed in one of
// three ways: paused by signals from a second thread, restarted while its queue is held, or
// started with --no-history. In each test the spooler is built first, then this macro may skip the
// test, and only then is the queue added. The batch tests rely on result line i belonging to
// document i of the list.
#define NEED_SPOOLER(spooler)                                                    \
    if (!(spooler).available()) {                                                \
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)"; \
    }

// Stops the private spooler's cupsd for 0.2 s every 0.05 s until destroyed; it runs again
// at the end.
class PausedSpooler {
public:
    // Takes the pid once, so the spooler must not be restarted while this object lives: the
    // signals would still go to the old pid.
    explicit PausedSpooler(const PrivateSpooler& spooler) {
        std::ifstream pidFile(spooler.folder() / "cupsd.pid");
        pidFile >> pid_;
        // A missing or unreadable pid file leaves -1 or 0 here. kill() would take those as every
        // process it may signal, or as the test's own process group, so no thread is started and
        // pausing() tells the test.
        if (pid_ <= 0) {
            return;
        }
        // pid_ is set before the thread starts and not changed afterwards, so only done_ has to be
        // atomic.
        pauser_ = std::thread([this] {
            // The flag is looked at only between rounds, so each stop is followed by its continue.
            // A round takes 250 ms, of which cupsd runs about 50 ms, a fifth of the time.
            while (!done_.load()) {
                ::kill(pid_, SIGSTOP);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                ::kill(pid_, SIGCONT);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    // Joining can take a whole round, about 250 ms. Without it, destroying a joinable std::thread
    // would end the test program.
    ~PausedSpooler() {
        done_.store(true);
        if (pauser_.joinable()) {
            pauser_.join();
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGCONT);
        }
    }
    // The thread holds this object's address, so a copy could not take it over.
    PausedSpooler(const PausedSpooler&) = delete;
    PausedSpooler& operator=(const PausedSpooler&) = delete;
    bool pausing() const { return pauser_.joinable(); }

private:
    pid_t pid_ = -1;
    std::atomic<bool> done_{false};
    std::thread pauser_;
};

// count certificates c0.dat ... and their list.
void writeCertificates(const TempDir& dir, int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        writeFile(dir / ("c" + std::to_string(i) + ".dat"), dataFile("0", "0"));
        list += "c" + std::to_string(i) + ".dat\n";
    }
    writeFile(dir / "list", list);
}

// The jobs of queue the spooler has not finished.
int activeJobs(const PrivateSpooler& spooler, const std::string& queue) {
    // lpstat prints one line a job, so the newlines are the count: no output is 0 jobs. A failed
    // call gives -1, which equals no count waited for, so waitForActiveJobs simply asks again.
    const std::optional<std::string> listed = spooler.tool("lpstat", "-o " + queue);
    if (!listed) {
        return -1;
    }
    return static_cast<int>(std::count(listed->begin(), listed->end(), '\n'));
}

// Waits (with a bound only a hang reaches) until queue holds count unfinished jobs.
bool waitForActiveJobs(const PrivateSpooler& spooler, const std::string& queue, int count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end) {
        // Asks for exactly count, not at least: the queue should be stopped, or jobs finishing
        // between two polls could keep the number from ever being seen.
        if (activeJobs(spooler, queue) == count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A closing newline adds no empty line: "a\nb\n" gives 2 lines, and empty text gives none.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The parameter is the locale, passed to the program as both LANG and LC_ALL.
class SlowSpoolerTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SlowSpoolerTest, EveryDocumentOfAPrintedBatchIsDone) {
    constexpr int kDocuments = 200;
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.addNullQueue("Q"));
    TempDir dir;
    writeCertificates(dir, kDocuments);
    // Declared outside the block so that the result outlives the pausing, which ends before
    // anything is checked.
    RunResult run;
    {
        PausedSpooler paused(spooler);
        ASSERT_TRUE(paused.pausing());
        run = runProgram(
            {"--printer", "Q", "--batch", "list"}, dir.path(),
            {{"CUPS_SERVER", spooler.socket()}, {"LANG", GetParam()}, {"LC_ALL", GetParam()}});
    }
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = linesOf(run.out);
    // Asserted, not expected, because the loop below indexes lines by document number.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kDocuments));
    for (int i = 0; i < kDocuments; ++i) {
        const std::string name = "c" + std::to_string(i) + ".dat";
        SCOPED_TRACE(name);
        EXPECT_NE(lines[i].find("\"status\": \"done\""), std::string::npos) << lines[i];
        // Done alone is not enough: the line must also carry the job that the spooler gave the
        // document.
        EXPECT_EQ(lines[i].find("\"job\": null"), std::string::npos) << lines[i];
        EXPECT_FALSE(fs::exists(dir / name));
    }
}

TEST_P(SlowSpoolerTest, EverySingleRunIsDone) {
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.addNullQueue("Q"));
    TempDir dir;
    // Declared after the spooler, so it is destroyed first and cupsd is running again when the
    // spooler is taken down. One pauser spans all ten runs, which therefore start wherever in its
    // round they happen to fall.
    PausedSpooler paused(spooler);
    ASSERT_TRUE(paused.pausing());
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        writeFile(dir / "job.dat", dataFile("0", "0"));
        const RunResult run = runProgram(
            {"--printer", "Q", "job.dat"}, dir.path(),
            {{"CUPS_SERVER", spooler.socket()}, {"LANG", GetParam()}, {"LC_ALL", GetParam()}});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(fs::exists(dir / "job.dat"));
    }
}

INSTANTIATE_TEST_SUITE_P(Language, SlowSpoolerTest, ::testing::Values("C", "zh_CN.UTF-8"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // locale itself cannot serve. A third locale would need its own name
                             // here, as every index but 0 gives "Chinese".
                             return std::string(info.index == 0 ? "C" : "Chinese");
                         });

// ---- A spooler that restarts while its jobs are followed, or that keeps no history.

TEST(WaitThroughOutageTest, JobsFollowedWhileTheSpoolerRestartsAreDone) {
    constexpr int kDocuments = 20;
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.addNullQueue("Q"));
    // With the queue stopped no job can complete, so all 20 are still unfinished when the restart
    // comes.
    ASSERT_TRUE(spooler.tool("cupsdisable", "Q"));
    TempDir dir;
    writeCertificates(dir, kDocuments);
    RunningProgram program({"--wait", "--printer", "Q", "--batch", "list"}, dir.path(),
                           {{"CUPS_SERVER", spooler.socket()}});
    // Restarting only once every job is queued puts the outage in the following of the jobs, not
    // in their sending.
    ASSERT_TRUE(waitForActiveJobs(spooler, "Q", kDocuments));
    ASSERT_TRUE(spooler.restart());
    // Jobs can complete only from here on, so the run has to outlast the restart to report them
    // done.
    ASSERT_TRUE(spooler.tool("cupsenable", "Q"));
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kDocuments)) << run.out;
    for (int i = 0; i < kDocuments; ++i) {
        const std::string name = "c" + std::to_string(i) + ".dat";
        SCOPED_TRACE(name);
        EXPECT_NE(lines[i].find("\"status\": \"done\""), std::string::npos) << lines[i];
        EXPECT_FALSE(fs::exists(dir / name));
    }
}

// Such a spooler forgets a job the moment it has ended, and tells its subscribers that it
// completed: every document is done.
class ForgetfulSpoolerTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ForgetfulSpoolerTest, AWaitedBatchIsDoneByTheSpoolersNotices) {
    constexpr int kDocuments = 3;
    PrivateSpooler spooler("--no-history");
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.addNullQueue("Q"));
    TempDir dir;
    writeCertificates(dir, kDocuments);
    const RunResult run = runProgram(
        {"--wait", "--printer", "Q", "--batch", "list"}, dir.path(),
        {{"CUPS_SERVER", spooler.socket()}, {"LANG", GetParam()}, {"LC_ALL", GetParam()}});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kDocuments)) << run.out;
    for (int i = 0; i < kDocuments; ++i) {
        const std::string name = "c" + std::to_string(i) + ".dat";
        SCOPED_TRACE(name);
        EXPECT_NE(lines[i].find("\"status\": \"done\""), std::string::npos) << lines[i];
        EXPECT_FALSE(fs::exists(dir / name));
    }
}

// A single run is judged without result lines: success is exit status 0, nothing on the error
// output and the data file gone.
TEST_P(ForgetfulSpoolerTest, AWaitedSingleRunIsDoneByTheSpoolersNotice) {
    PrivateSpooler spooler("--no-history");
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.addNullQueue("Q"));
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    const RunResult run = runProgram(
        {"--wait", "--printer", "Q", "job.dat"}, dir.path(),
        {{"CUPS_SERVER", spooler.socket()}, {"LANG", GetParam()}, {"LC_ALL", GetParam()}});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(fs::exists(dir / "job.dat"));
}

INSTANTIATE_TEST_SUITE_P(Language, ForgetfulSpoolerTest, ::testing::Values("C", "zh_CN.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "C" : "Chinese");
                         });

}  // namespace
}  // namespace e2e
