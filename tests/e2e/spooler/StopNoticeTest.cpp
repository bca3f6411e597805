// A single run ended by a stop signal dies by that signal as it always did, and says on standard
// error what it leaves at the spooler: nothing, or the job that may still print.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An upper bound, not a delay: poll returns as soon as a client connects and takes the count
// below, 120000, as its timeout.
constexpr auto kHang = std::chrono::milliseconds(120s);
constexpr char kProgramName[] = "澄屿基金单封打印";

// A socket that takes connections and never answers: the spooler does not answer.
class SilentSocket {
public:
    explicit SilentSocket(const fs::path& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed and one byte less than its size is copied at most, so the path
        // stays null-terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // Listening is enough: the system completes connections into the queue of 16 without an
        // accept, so a client gets through and then waits for its answer. A constructor cannot use
        // ASSERT, so a failure is kept in ready_ for the test to check first.
        ready_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 16) == 0;
    }
    ~SilentSocket() { ::close(fd_); }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;
    bool ready() const { return ready_; }
    // Whether a client has connected (and so waits for an answer).
    bool clientWaits() const {
        // A listening socket polls readable while a connection is queued. Nothing here accepts it,
        // so a client that came before this call is still seen; a timeout (0) or an error (-1)
        // gives false.
        pollfd listening{fd_, POLLIN, 0};
        return ::poll(&listening, 1, static_cast<int>(kHang.count())) == 1;
    }

private:
    int fd_ = -1;
    bool ready_ = false;
};

struct NoticeCase {
    const char* name;
    int signal;
    bool followed;  // printed with --wait to a stopped queue; else the spooler does not answer
    // The words between the program's name and the closing "; the data file is kept"; a <job> in
    // them stands for the id known only at run time.
    const char* notice;
};
void PrintTo(const NoticeCase& c, std::ostream* os) {
    *os << c.name;
}

class StopNoticeTest : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(StopNoticeTest, ASingleRunSaysWhatItLeavesAtTheSpooler) {
    const NoticeCase& c = GetParam();
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    std::optional<PrivateSpooler> spooler;
    std::optional<SilentSocket> silent;
    std::vector<std::string> args = {"job.dat"};
    std::string socket;
    if (c.followed) {
        spooler.emplace();
        if (!spooler->available()) {
            GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
        }
        ASSERT_TRUE(spooler->tool("cupsdisable", "PDF"));
        socket = spooler->socket();
        // Goes before the data file. With the queue disabled the job cannot complete, so the run
        // is still following it when the signal comes.
        args.insert(args.begin(), "--wait");
    } else {
        silent.emplace(dir / "silent.sock");
        ASSERT_TRUE(silent->ready());
        socket = (dir / "silent.sock").string();
    }
    RunningProgram program(args, dir.path(), {{"CUPS_SERVER", socket}});
    if (spooler) {
        // Also ends when the program does, so that an early exit fails at the next check with its
        // standard error instead of using up the whole wait.
        ASSERT_TRUE(waitFor([&] { return !spooler->jobs().empty() || !program.running(); }, kHang));
    } else {
        ASSERT_TRUE(silent->clientWaits());
    }
    ASSERT_TRUE(program.running()) << program.finish().err;
    program.signal(c.signal);
    // Kept and asserted only after finish() has collected the run.
    const bool ended = endsWithin(program, kHang);
    const RunResult run = program.finish();
    ASSERT_TRUE(ended);
    // Unlike a batch, which exits with 128 plus the signal's number, a single run must be ended by
    // the signal itself.
    EXPECT_EQ(run.endedBySignal, c.signal) << run.err;
    std::string expected =
        std::string(kProgramName) + ": " + c.notice + "; the data file is kept\n";
    if (spooler) {
        const std::vector<SpooledJob> jobs = spooler->jobs();
        ASSERT_EQ(jobs.size(), 1U);
        // For job 1, "as job <job>," becomes "as job 1,". The whole of standard error is then
        // compared, so any additional output fails too.
        expected = std::regex_replace(expected, std::regex("<job>"), std::to_string(jobs[0].id));
    }
    EXPECT_EQ(run.err, expected);
    EXPECT_TRUE(fs::exists(dir / "job.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Signal, StopNoticeTest,
    ::testing::Values(
        NoticeCase{"TermBeforeAnythingWasSent", SIGTERM, false,
                   "stopped by SIGTERM: nothing was sent to the spooler"},
        NoticeCase{"IntBeforeAnythingWasSent", SIGINT, false,
                   "stopped by SIGINT: nothing was sent to the spooler"},
        NoticeCase{"TermWhileTheJobIsFollowed", SIGTERM, true,
                   "stopped by SIGTERM after printer \"PDF\" took the document as job <job>, "
                   "which may still print: look the job up (lpstat -W all -o PDF) before "
                   "printing the data file again"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
