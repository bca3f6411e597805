// What the destination's queue is doing, told where it matters: a check says whether the run
// would print, a document sent to a stopped queue says it waits there, and a followed job that
// does not end names the printer's state.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

enum class Queue { Working, Rejecting, Stopped, StoppedWithoutReason };

struct QueueCase {
    const char* name;
    Queue queue;
    std::vector<std::string> options;  // of the printing run, before the data file
    std::string checkVerdict;          // the check's last line
    int exitStatus;                    // of the printing run
    std::string told;  // on the printing run's standard error; empty: nothing at all
};
void PrintTo(const QueueCase& c, std::ostream* os) {
    *os << c.name;
}

class QueueStateTest : public ::testing::TestWithParam<QueueCase> {};

TEST_P(QueueStateTest, TheQueuesStateIsTold) {
    const QueueCase& c = GetParam();
    PrivateSpooler spooler;
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    ASSERT_TRUE(spooler.addNullQueue("Q"));
    switch (c.queue) {
        case Queue::Working:
            break;
        case Queue::Rejecting:
            ASSERT_TRUE(spooler.tool("cupsreject", "-r 'out of order' Q"));
            break;
        case Queue::Stopped:
            ASSERT_TRUE(spooler.tool("cupsdisable", "-r 'toner low, call IT' Q"));
            break;
        case Queue::StoppedWithoutReason:
            ASSERT_TRUE(spooler.tool("cupsdisable", "Q"));
            break;
    }
    TempDir dir;
    const EnvChanges env{{"CUPS_SERVER", spooler.socket()}};
    writeFile(dir / "job.dat", dataFile("0", "0"));

    const RunResult check = runProgram({"--check", "--printer", "Q", "job.dat"}, dir.path(), env);
    EXPECT_NE(check.out.find("\nwould print: " + c.checkVerdict + "\n"), std::string::npos)
        << check.out;
    EXPECT_EQ(check.exitStatus, c.checkVerdict.starts_with("no") ? 1 : 0) << check.out;

    std::vector<std::string> args{"--printer", "Q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("job.dat");
    const RunResult run = runProgram(args, dir.path(), env);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    if (c.told.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
    }
    // Only a document that is out (or waits at the spooler for good) loses its data file.
    EXPECT_EQ(fs::exists(dir / "job.dat"), c.exitStatus != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Queues, QueueStateTest,
    ::testing::Values(
        QueueCase{"Working", Queue::Working, {}, "yes", 0, ""},
        QueueCase{"Rejecting",
                  Queue::Rejecting,
                  {},
                  "no: cannot print: printer \"Q\" is not accepting jobs: out of order",
                  1,
                  "cannot print: printer \"Q\" refused the job"},
        QueueCase{"Stopped",
                  Queue::Stopped,
                  {},
                  "yes, but the printer is stopped: toner low, call IT",
                  0,
                  "warning: printer \"Q\" is stopped: toner low, call IT; the document waits "
                  "there and prints once the queue is started\n"},
        QueueCase{"StoppedAndFollowed",
                  Queue::Stopped,
                  {"--wait=3"},
                  "yes, but the printer is stopped: toner low, call IT",
                  1,
                  "not completed after 3 s; printer \"Q\" is stopped: toner low, call IT; the data "
                  "file is kept\n"},
        QueueCase{"StoppedWithoutAReason",
                  Queue::StoppedWithoutReason,
                  {},
                  "yes, but the printer is stopped: Paused",
                  0,
                  "warning: printer \"Q\" is stopped: Paused; the document waits there"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
