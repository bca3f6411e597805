// Month-end with GNU parallel over three "hosts" (an ssh stand-in that runs each share on this
// machine in a process group of its own): one share's host is killed with SIGKILL after some of
// its PDFs are out, parallel runs the share again, and then --resume-failed once more. Every
// listed document is done exactly once, whatever moment the kill met.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "ResultLines.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kShares = 3;
// The script gets this as BLOCK_LINES, so the list of 3 * 200 = 600 lines splits into one block a
// share: indexes 0 to 199, 200 to 399 and 400 to 599. The checks below that name block 2 rest on
// this split.
constexpr int kBlockLines = 200;
constexpr int kDocuments = kShares * kBlockLines;
const fs::path kScript =
    fs::path(TEST_SUPPORT_DIR) / ".." / ".." / "scripts" / "month-end-parallel.sh";

// The month-end script, started in the background.
class MonthEnd {
public:
    // Environment, command line and paths are all built before the fork, so that the child has
    // only system calls left to make between fork and exec. The groups folder has to exist by then
    // too, because groupOfJob iterates over it while the script runs.
    MonthEnd(const fs::path& dir, const std::vector<std::string>& scriptArgs) {
        const EnvChanges env = {
            {"ZEDI_PROGRAM", ZEDI_PROGRAM},
            {"PARALLEL_SSH", (fs::path(TEST_SUPPORT_DIR) / "local-ssh.sh").string()},
            {"LOCAL_SSH_GROUPS", (dir / "groups").string()},
            {"BLOCK_LINES", std::to_string(kBlockLines)},
            // parallel keeps its own files under $HOME/.parallel
            {"HOME", dir.string()},
            // as a service or a scheduler may start it: parallel runs its jobs with $SHELL
            {"SHELL", std::nullopt},
        };
        fs::create_directories(dir / "groups");
        std::vector<std::string> envStore = childEnvironment(dir, env);
        // envp holds bare char pointers, so envStore stays a named local that lives until the
        // execve.
        std::vector<char*> envp = execList(envStore);
        // bash -c parses this string again, so the script path and each argument go through
        // shellWord to stay one word each, whatever characters the temporary folder's path holds.
        std::string command = shellWord(kScript.string());
        for (const std::string& arg : scriptArgs) {
            command += " " + shellWord(arg);
        }
        const std::string errPath = (dir / "month-end.err").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            // O_TRUNC starts the file afresh for each run: after a resume it holds the resumed
            // run's messages alone, so a test reads the first run's before it starts the second.
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Opened for reading and writing because it becomes both standard input and standard
            // output. If any step of the setup fails, the child leaves with 127, which ended()
            // then reports like any other exit status.
            const int null = ::open("/dev/null", O_RDWR);
            if (err < 0 || null < 0 || ::chdir(dir.c_str()) != 0) {
                ::_exit(127);
            }
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(err, 2);
            ::setpgid(0, 0);
            const char* argv[] = {"/bin/bash", "-c", command.c_str(), nullptr};
            ::execve(argv[0], const_cast<char**>(argv), envp.data());
            ::_exit(127);
        }
    }
    // Reached with the script still running when an ASSERT leaves the test early. The negative pid
    // signals the whole process group, which exists because the child made itself a group leader
    // with setpgid. Once ended() has reaped the child nothing is signalled, as the system may have
    // given its pid to another process.
    ~MonthEnd() {
        if (pid_ > 0 && !status_) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would hold the same pid, and both destructors would kill and wait for one child.
    MonthEnd(const MonthEnd&) = delete;
    MonthEnd& operator=(const MonthEnd&) = delete;

    // The exit status once it has ended.
    std::optional<int> ended() {
        int status = 0;
        // WNOHANG makes this a poll that returns at once. A child can be waited for only once, so
        // the status is kept and later calls answer from it. Death by a signal is reported as -1,
        // which no exit status can equal.
        if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Counts the status text without parsing JSON, because the file is read while the batch may still
// be writing it: a last line cut short counts only once its status is in. A file that is not there
// yet gives 0, so the caller can poll from the start.
std::size_t doneLines(const fs::path& results) {
    std::error_code error;
    if (!fs::exists(results, error)) {
        return 0;
    }
    const std::string text = readFile(results);
    std::size_t count = 0;
    for (std::size_t at = text.find("\"status\": \"done\""); at != std::string::npos;
         at = text.find("\"status\": \"done\"", at + 1)) {
        ++count;
    }
    return count;
}

// The process group of a job's first host, once its ssh stand-in has started it.
std::optional<pid_t> groupOfJob(const fs::path& groups, int job) {
    for (const fs::directory_entry& entry : fs::directory_iterator(groups)) {
        const std::string name = entry.path().filename().string();
        // The dots on both sides keep job 2 from matching a name with ".12." in it. A name ending
        // in .tmp is passed over, so its content is not read under that name.
        if (name.find("." + std::to_string(job) + ".") != std::string::npos &&
            !name.ends_with(".tmp")) {
            return static_cast<pid_t>(std::stol(readFile(entry.path())));
        }
    }
    return std::nullopt;
}

struct KillCase {
    const char* name;
    std::size_t pdfsOut;  // the share's done lines when its host is killed
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in KillCase's namespace;
// without it a failing case would be shown as raw bytes.
void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.name;
}

class ParallelMonthEnd : public testing::TestWithParam<KillCase> {};

TEST_P(ParallelMonthEnd, AKilledShareRunsAgainAndEveryDocumentIsDoneOnce) {
    if (!shellOutput("command -v parallel && command -v jq")) {
        GTEST_SKIP() << "GNU parallel or jq is not installed";
    }
    TempDir dir;
    fs::create_directories(dir / "data");
    const std::vector<std::string> names = writeCertificates(dir / "data", kDocuments);
    const std::vector<std::string> args = {"1/h1,1/h2,1/h3",
                                           (dir / "data" / "list").string(),
                                           (dir / "out").string(),
                                           (dir / "results").string(),
                                           "--jobs",
                                           "1"};
    std::map<std::string, ino_t> before;
    {
        // The inner scope ends this run before the resumed one starts on the same folders.
        MonthEnd run(dir.path(), args);
        bool killed = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!run.ended()) {
            // At the deadline this returns from the test, and the destructor of run then kills the
            // script's group.
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the month-end hangs";
            // Both conditions must hold: enough done lines in share 2's results file and a known
            // process group. If the group file is not there yet, killed stays false and the next
            // turn tries again.
            if (!killed && doneLines(dir / "results" / "results-2.jsonl") >= GetParam().pdfsOut) {
                if (const std::optional<pid_t> group = groupOfJob(dir / "groups", 2)) {
                    // Taken before the kill, so that it holds only PDFs that were out before the
                    // share could be run again. A PDF written to a new file and renamed over the
                    // old one would show another inode, even with the same bytes.
                    before = fileInodes(dir / "out");
                    ::kill(-*group, SIGKILL);
                    killed = true;
                }
            }
            // Short steps keep the kill close to the count asked for; the resumed run has no such
            // moment to hit and polls every 20 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Zero although a host was killed: the share's second run has to make up for it within the
        // same month-end.
        EXPECT_EQ(run.ended(), 0) << readFile(dir / "month-end.err");
    }
    {
        MonthEnd resume(dir.path(), [&] {
            std::vector<std::string> again = args;
            // The option goes ahead of the positional arguments, and the rest stays the same so
            // that the resumed run meets the first one's results.
            again.insert(again.begin(), "--resume");
            return again;
        }());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!resume.ended()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the resumed run hangs";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(resume.ended(), 0) << readFile(dir / "month-end.err");
    }

    // Exactly one "done" line a document, across the shares' results files.
    std::map<std::string, int> done;
    std::set<std::string> files;
    for (const std::string& name : folderEntries(dir / "results")) {
        files.insert(name);
        // The hyphen leaves out the merged results.jsonl, which would otherwise count every
        // document a second time.
        if (name.starts_with("results-")) {
            for (const nlohmann::json& line : resultLines(readFile(dir / "results" / name))) {
                // A line that is not done adds 0 but still creates the entry. So the size check
                // shows that each document was told of, and the count of 1 that it was done once:
                // a done line from the killed run and another from the rerun would give 2.
                done[line["data"].get<std::string>()] += line["status"] == "done" ? 1 : 0;
            }
        }
    }
    ASSERT_EQ(done.size(), static_cast<std::size_t>(kDocuments));
    for (const auto& [data, count] : done) {
        EXPECT_EQ(count, 1) << data;
    }
    // The merged record: a line a document, all done.
    const std::vector<nlohmann::json> merged =
        resultLines(readFile(dir / "results" / "results.jsonl"));
    EXPECT_EQ(merged.size(), static_cast<std::size_t>(kDocuments));
    for (const nlohmann::json& line : merged) {
        EXPECT_EQ(line["status"], "done") << line;
    }
    EXPECT_EQ(files,
              (std::set<std::string>{"joblog", "missing.txt", "results-1.jsonl", "results-2.jsonl",
                                     "results-3.jsonl", "results.jsonl"}));
    EXPECT_EQ(readFile(dir / "results" / "missing.txt"), "");
    // No PDF written anew over one that was out, nothing else in the folder, no data file left.
    const std::map<std::string, ino_t> after = fileInodes(dir / "out");
    EXPECT_EQ(after.size(), static_cast<std::size_t>(kDocuments));
    for (const auto& [name, inode] : before) {
        // at() throws if a PDF that was out has vanished, which fails the test as a changed inode
        // does.
        EXPECT_EQ(after.at(name), inode) << name;
    }
    for (const std::string& name : folderEntries(dir / "out")) {
        EXPECT_TRUE(name.ends_with(".pdf") && !name.starts_with(".")) << name;
    }
    EXPECT_EQ(folderEntries(dir / "data"), std::vector<std::string>{"list"});
}

// The kill comes after 1, 100 or all 200 of the share's done lines. The last case has nothing left
// to print, only the ending of the share to disturb. The names become part of the test names, so
// they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(KillPoints, ParallelMonthEnd,
                         testing::Values(KillCase{"Early", 1}, KillCase{"Midway", 100},
                                         KillCase{"AfterItsLastPdf", kBlockLines}),
                         [](const auto& info) { return std::string(info.param.name); });

// How many times a job's batch was started, one ssh stand-in's group file a start.
int startsOfJob(const fs::path& groups, int job) {
    int starts = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(groups)) {
        const std::string name = entry.path().filename().string();
        starts += name.find("." + std::to_string(job) + ".") != std::string::npos &&
                          !name.ends_with(".tmp")
                      ? 1
                      : 0;
    }
    return starts;
}

// Gives an empty optional when five minutes pass, which equals no expected status, so the caller's
// check fails and the destructor of its MonthEnd ends the script.
std::optional<int> runToEnd(MonthEnd& run) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!run.ended() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return run.ended();
}

// A share that cannot go on (its results file cannot be had) never runs: its lines are missing
// from the record, and told, until a resumed run does them. A document that fails on its own
// data is not run again.
TEST(ParallelMonthEndGaps, AShareThatNeverRanIsMissingUntilResumed) {
    if (!shellOutput("command -v parallel && command -v jq")) {
        GTEST_SKIP() << "GNU parallel or jq is not installed";
    }
    TempDir dir;
    fs::create_directories(dir / "data");
    const std::vector<std::string> names = writeCertificates(dir / "data", kDocuments);
    // Index 4 lies in the first block, so share 1 runs normally with one document that fails.
    fs::remove(dir / "data" / names[4]);
    // A folder under the results file's name cannot be opened for writing, which stops share 2
    // before its first document.
    fs::create_directories(dir / "results" / "results-2.jsonl");
    const std::vector<std::string> args = {"1/h1,1/h2,1/h3",
                                           (dir / "data" / "list").string(),
                                           (dir / "out").string(),
                                           (dir / "results").string(),
                                           "--jobs",
                                           "1"};
    {
        MonthEnd run(dir.path(), args);
        EXPECT_EQ(runToEnd(run), 4) << readFile(dir / "month-end.err");
    }
    const std::string err = readFile(dir / "month-end.err");
    // Of 600 lines, 200 belong to the share that never ran and 1 has no data file, which leaves
    // 399 done.
    EXPECT_NE(err.find("done 399, earlier 0, failed 1, missing 200\n"), std::string::npos) << err;
    EXPECT_NE(err.find("list lines with no result: 200"), std::string::npos) << err;
    EXPECT_EQ(startsOfJob(dir / "groups", 1), 1);
    // The contrast with job 1 is the point: a share that ended with a failed document is started
    // once, one that could not run is tried again.
    EXPECT_GT(startsOfJob(dir / "groups", 2), 1);
    std::string secondBlock;
    for (int line = kBlockLines; line < 2 * kBlockLines; ++line) {
        secondBlock += (dir / "data" / names[line]).string() + "\n";
    }
    EXPECT_EQ(readFile(dir / "results" / "missing.txt"), secondBlock);
    const std::vector<nlohmann::json> merged =
        resultLines(readFile(dir / "results" / "results.jsonl"));
    ASSERT_EQ(merged.size(), static_cast<std::size_t>(kDocuments));
    EXPECT_EQ(merged[4]["status"], "failed");
    EXPECT_EQ(merged[kBlockLines],
              (nlohmann::json{{"block", 2},
                              {"line", 1},
                              {"data", (dir / "data" / names[kBlockLines]).string()},
                              {"status", "missing"}}));

    // Clears the way for share 2. fs::remove deletes a folder only if it is empty, and throws
    // otherwise.
    fs::remove(dir / "results" / "results-2.jsonl");
    {
        MonthEnd resume(dir.path(), [&] {
            std::vector<std::string> again = args;
            again.insert(again.begin(), "--resume");
            return again;
        }());
        EXPECT_EQ(runToEnd(resume), 1) << readFile(dir / "month-end.err");
    }
    // The 399 from before and the 200 of the second block make 599; the failed document stays
    // failed, hence the exit status 1 above.
    EXPECT_NE(readFile(dir / "month-end.err").find("done 599, earlier 0, failed 1, missing 0\n"),
              std::string::npos)
        << readFile(dir / "month-end.err");
    EXPECT_EQ(readFile(dir / "results" / "missing.txt"), "");
    // The group files of both runs gather in one folder, so a count still at 1 shows that the
    // resume did not start share 1 again.
    EXPECT_EQ(startsOfJob(dir / "groups", 1), 1);
    EXPECT_EQ(fileInodes(dir / "out").size(), static_cast<std::size_t>(kDocuments - 1));
}

}  // namespace
}  // namespace e2e
