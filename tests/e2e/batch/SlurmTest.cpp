// Month-end on a private Slurm (tests/support/slurm.sh: munged, slurmctld, two slurmd): the
// array job of scripts/slurm-month-end.sbatch loses the node of one task mid-run, Slurm requeues
// the task on the other node, the task resumes from its results file, and the merge step that
// waits for every task writes one record of the whole list.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "ResultLines.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kDocuments = 3000;
constexpr int kTasks = 2;
const fs::path kSupport = fs::path(TEST_SUPPORT_DIR);
const fs::path kSbatch = kSupport / ".." / ".." / "scripts" / "slurm-month-end.sbatch";

// The private Slurm, stopped at the end.
class PrivateSlurm {
public:
    explicit PrivateSlurm(const fs::path& dir) : dir_(dir) {
        const std::string start =
            shellWord((kSupport / "slurm.sh").string()) + " start " + shellWord(dir.string());
        const int status = std::system((start + " > " + shellWord((dir / "started").string()) +
                                        " 2> " + shellWord((dir / "why").string()))
                                           .c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            started_ = true;
        } else {
            why_ = readFile(dir / "why");
        }
    }
    ~PrivateSlurm() { control("stop", ""); }
    PrivateSlurm(const PrivateSlurm&) = delete;
    PrivateSlurm& operator=(const PrivateSlurm&) = delete;

    bool started() const { return started_; }
    const std::string& why() const { return why_; }
    std::string conf() const { return (dir_ / "slurm.conf").string(); }
    void control(const std::string& action, const std::string& node) const {
        (void)shellOutput(shellWord((kSupport / "slurm.sh").string()) + " " + action + " " +
                          shellWord(dir_.string()) + " " + node + " >/dev/null 2>&1");
    }
    // A Slurm command's output.
    std::string tool(const std::string& command) const {
        return shellOutput("SLURM_CONF=" + shellWord(conf()) + " " + command + " 2>/dev/null")
            .value_or("");
    }

private:
    fs::path dir_;
    bool started_ = false;
    std::string why_;
};

std::size_t lineCount(const fs::path& file) {
    std::error_code error;
    if (!fs::exists(file, error)) {
        return 0;
    }
    const std::string text = readFile(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Polls for a state; fails the test at the bound, which only a hang reaches.
template <typename Check>
bool waitFor(Check check, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(SlurmMonthEnd, ATaskWhoseNodeDiesIsRequeuedAndEveryDocumentIsDoneOnce) {
    TempDir dir;
    fs::create_directories(dir / "slurm");
    const PrivateSlurm slurm(dir / "slurm");
    if (!slurm.started()) {
        GTEST_SKIP() << "no private Slurm here: " << slurm.why();
    }
    fs::create_directories(dir / "data");
    writeCertificates(dir / "data", kDocuments);

    // The tasks run with this environment (sbatch --export=ALL).
    std::string command = "env -i";
    for (const std::string& entry :
         childEnvironment(dir.path(), {{"ZEDI_PROGRAM", ZEDI_PROGRAM},
                                       {"SLURM_CONF", slurm.conf()},
                                       {"XDG_RUNTIME_DIR", (dir / "runtime").string()}})) {
        command += " " + shellWord(entry);
    }
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    command += " " + shellWord(kSbatch.string()) + " " + shellWord((dir / "data/list").string()) +
               " " + shellWord((dir / "out").string()) + " " +
               shellWord((dir / "results").string()) + " " + std::to_string(kTasks) + " --jobs 2";
    const std::optional<std::string> ids = shellOutput(command);
    ASSERT_TRUE(ids) << command;
    const std::string array = ids->substr(0, ids->find(' '));

    // Task 0's node dies once its share is under way.
    ASSERT_TRUE(waitFor([&] { return lineCount(dir / "results/results-0.jsonl") >= 100; },
                        std::chrono::seconds(300)));
    std::string node = slurm.tool("squeue -h -o %N -j " + array + "_0");
    node.erase(node.find_last_not_of(" \n") + 1);
    ASSERT_FALSE(node.empty());
    const std::map<std::string, ino_t> before = fileInodes(dir / "out");
    slurm.control("kill-node", node);

    ASSERT_TRUE(
        waitFor([&] { return fs::exists(dir / "results/totals.txt"); }, std::chrono::seconds(300)))
        << slurm.tool("squeue");
    // Every list line ends done: some were done by the killed run without their line, and are
    // found "earlier" by their PDFs.
    const std::string totals = readFile(dir / "results/totals.txt");
    int doneCount = 0;
    int earlierCount = 0;
    ASSERT_EQ(std::sscanf(totals.c_str(), "done %d, earlier %d, failed 0, missing 0\n", &doneCount,
                          &earlierCount),
              2)
        << totals;
    EXPECT_EQ(doneCount + earlierCount, kDocuments) << totals;
    EXPECT_EQ(readFile(dir / "results/missing.txt"), "");

    // The task ran again after the kill and went on where its first run had stopped: its log
    // (appended to) has the second run's totals, with what the first had done.
    EXPECT_NE(readFile(dir / "results/task-0.log").find(", earlier "), std::string::npos)
        << readFile(dir / "results/task-0.log");

    std::map<std::string, int> done;
    for (int task = 0; task < kTasks; ++task) {
        const fs::path file = dir / "results" / ("results-" + std::to_string(task) + ".jsonl");
        for (const nlohmann::json& line : resultLines(readFile(file))) {
            done[line["data"].get<std::string>()] += line["status"] == "done" ? 1 : 0;
        }
    }
    ASSERT_EQ(done.size(), static_cast<std::size_t>(kDocuments));
    for (const auto& [data, count] : done) {
        EXPECT_EQ(count, 1) << data;
    }
    const std::vector<nlohmann::json> merged = resultLines(readFile(dir / "results/results.jsonl"));
    ASSERT_EQ(merged.size(), static_cast<std::size_t>(kDocuments));
    for (std::size_t i = 0; i < merged.size(); ++i) {
        EXPECT_EQ(merged[i]["line"], i + 1);
        EXPECT_EQ(merged[i]["status"], "done");
    }
    const std::map<std::string, ino_t> after = fileInodes(dir / "out");
    EXPECT_EQ(after.size(), static_cast<std::size_t>(kDocuments));
    for (const auto& [name, inode] : before) {
        EXPECT_EQ(after.at(name), inode) << name;
    }
    for (const std::string& name : folderEntries(dir / "out")) {
        EXPECT_TRUE(name.ends_with(".pdf") && !name.starts_with(".")) << name;
    }
    EXPECT_EQ(folderEntries(dir / "data"), std::vector<std::string>{"list"});
}

// A task cancelled before it ran leaves its share untold: the merge counts those list lines
// missing, lists them, and fails.
TEST(SlurmMonthEnd, ATaskCancelledWhilePendingLeavesItsShareMissing) {
    TempDir dir;
    fs::create_directories(dir / "slurm");
    const PrivateSlurm slurm(dir / "slurm");
    if (!slurm.started()) {
        GTEST_SKIP() << "no private Slurm here: " << slurm.why();
    }
    constexpr int kListed = 300;
    fs::create_directories(dir / "data");
    const std::vector<std::string> names = writeCertificates(dir / "data", kListed);
    std::string command = "env -i";
    for (const std::string& entry :
         childEnvironment(dir.path(), {{"ZEDI_PROGRAM", ZEDI_PROGRAM},
                                       {"SLURM_CONF", slurm.conf()},
                                       // every job held until the test lets it go
                                       {"SBATCH_HOLD", "1"},
                                       {"XDG_RUNTIME_DIR", (dir / "runtime").string()}})) {
        command += " " + shellWord(entry);
    }
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    command += " " + shellWord(kSbatch.string()) + " " + shellWord((dir / "data/list").string()) +
               " " + shellWord((dir / "out").string()) + " " +
               shellWord((dir / "results").string()) + " 3 --jobs 2";
    const std::optional<std::string> ids = shellOutput(command);
    ASSERT_TRUE(ids) << command;
    const std::string array = ids->substr(0, ids->find(' '));
    std::string merge = ids->substr(ids->find(' ') + 1);
    merge.erase(merge.find_last_not_of(" \n") + 1);
    slurm.tool("scancel " + array + "_2");
    slurm.tool("scontrol release " + array + "_0 " + array + "_1 " + merge);

    ASSERT_TRUE(
        waitFor([&] { return fs::exists(dir / "results/totals.txt"); }, std::chrono::seconds(300)))
        << slurm.tool("squeue");
    // The untold share: the list lines that neither task that ran has a line for.
    std::set<std::string> told;
    for (int task = 0; task < 2; ++task) {
        const fs::path file = dir / "results" / ("results-" + std::to_string(task) + ".jsonl");
        for (const nlohmann::json& line : resultLines(readFile(file))) {
            EXPECT_EQ(line["status"], "done") << line;
            told.insert(line["data"].get<std::string>());
        }
    }
    EXPECT_FALSE(fs::exists(dir / "results/results-2.jsonl"));
    std::string untold;
    for (const std::string& name : names) {
        const std::string path = (dir / "data" / name).string();
        untold += told.count(path) == 0 ? path + "\n" : "";
    }
    const std::size_t missing = kListed - told.size();
    ASSERT_GT(missing, 0u);
    EXPECT_EQ(readFile(dir / "results/missing.txt"), untold);
    EXPECT_EQ(readFile(dir / "results/totals.txt"), "done " + std::to_string(told.size()) +
                                                        ", earlier 0, failed 0, missing " +
                                                        std::to_string(missing) + "\n");
    EXPECT_NE(readFile(dir / "results/merge.log")
                  .find("list lines with no result: " + std::to_string(missing)),
              std::string::npos)
        << readFile(dir / "results/merge.log");
    const std::vector<nlohmann::json> merged = resultLines(readFile(dir / "results/results.jsonl"));
    ASSERT_EQ(merged.size(), static_cast<std::size_t>(kListed));
    for (std::size_t i = 0; i < merged.size(); ++i) {
        EXPECT_EQ(merged[i]["line"], i + 1);
        EXPECT_EQ(merged[i]["status"],
                  told.count(merged[i]["data"].get<std::string>()) != 0 ? "done" : "missing");
    }
}

}  // namespace
}  // namespace e2e
