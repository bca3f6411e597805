// A batch with a results file: its journal, runs started again that go on where the last one
// stopped, shares of one list, a data file another run holds, and the exit statuses a scheduler
// acts on.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"
#include "ResultLines.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A lock held on a file as another run would hold it.
class HeldLock {
public:
    // The descriptor is close-on-exec so that a program started while the lock is held doesn't
    // inherit it: flock belongs to the open file description, and an inherited copy would keep the
    // lock alive after this object closes its own.
    explicit HeldLock(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        // This one check also covers a failed open, since flock on descriptor -1 fails too. It is
        // an EXPECT because gtest's fatal assertions return from the function and can't be used in
        // a constructor.
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
    }
    // Closing the only descriptor releases the lock, so the object must outlive the run it is
    // meant to block.
    ~HeldLock() { ::close(fd_); }
    // A copy would close the same descriptor a second time and end the lock while the other object
    // still counts on it.
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

TEST(ResultsFileTest, TheLinesGoToTheFileWithTheListLineAndTheDataDigest) {
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), 5);
    const RunResult run =
        runProgram({"--results", "r.jsonl", "--pdf-dir", "out", "--batch", "list"}, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // With a results file no result lines go to standard output; the totals go to standard error.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("done 5, failed 0"), std::string::npos) << run.err;
    const std::vector<nlohmann::json> lines = resultLines(readFile(dir / "r.jsonl"));
    ASSERT_EQ(lines.size(), 5u);
    // Documents finish in any order, so the list lines are compared as a set. With exactly five
    // result lines, a set equal to 1 to 5 also rules out a line reported twice.
    std::set<std::uint64_t> listLines;
    for (const nlohmann::json& line : lines) {
        EXPECT_EQ(line["status"], "done") << line;
        EXPECT_EQ(line["data_sha256"].get<std::string>().size(), 64u) << line;
        listLines.insert(line["line"].get<std::uint64_t>());
    }
    EXPECT_EQ(listLines, (std::set<std::uint64_t>{1, 2, 3, 4, 5}));
    // A data file is deleted once its document is done.
    for (const std::string& name : names) {
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
}

// A run started again with the same file works only on what is not done there: a document
// that failed, one whose data file came back with other data, and one done whose data file
// stayed (the run was killed between its line and the deletion) is only tidied up.
TEST(ResultsFileTest, ARunStartedAgainGoesOnWhereTheLastStopped) {
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), 4);
    // The first run deletes this data file, so its content is saved now to be put back unchanged
    // later.
    const std::string kept = readFile(dir / names[0]);
    // The fifth list line names a data file that doesn't exist yet, which makes the first run fail
    // on just that document.
    writeFile(dir / "list", readFile(dir / "list") + (dir / "late.dat").string() + "\n");
    const RunResult first =
        runProgram({"--results", "r.jsonl", "--pdf-dir", "out", "--batch", "list"}, dir.path());
    EXPECT_EQ(first.exitStatus, 1) << first.err;
    // The failed document gets a line as well: four done and one failed make five.
    ASSERT_EQ(resultLines(readFile(dir / "r.jsonl")).size(), 5u);

    writeFile(dir / "late.dat", dataFile("0", "0"));
    writeFile(dir / names[0], kept);  // its line is there, its deletion was not
    const RunResult second =
        runProgram({"--results", "r.jsonl", "--pdf-dir", "out", "--batch", "list"}, dir.path());
    EXPECT_EQ(second.exitStatus, 0) << second.err;
    // Only late.dat is worked on. The four done before count as earlier, whether their data file
    // is gone (three) or has come back with the same data (one).
    EXPECT_NE(second.err.find("done 1, failed 0, earlier 4"), std::string::npos) << second.err;
    const std::vector<nlohmann::json> lines = resultLines(readFile(dir / "r.jsonl"));
    // The journal is appended to: five lines from the first run and one for late.dat. Documents
    // found done earlier add no line, and the old failed line stays beside the newer done one.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines.back()["data"], (dir / "late.dat").string());
    EXPECT_EQ(lines.back()["status"], "done");
    // The number is the place in the list, not in the results file, where this is the sixth line.
    EXPECT_EQ(lines.back()["line"], 5);
    // The data file that came back is deleted although its document gets no new line.
    EXPECT_FALSE(fs::exists(dir / names[0]));
    EXPECT_FALSE(fs::exists(dir / "late.dat"));
}

// A record cut short prints as it always did; a month-end's record says so.
struct CutOffCase {
    // It becomes part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> options;
    bool warned;
};
// gtest finds this by argument-dependent lookup when it prints a parameter; without it a failure
// would show the struct as raw bytes.
void PrintTo(const CutOffCase& c, std::ostream* os) {
    *os << c.name;
}

class CutOffRecord : public testing::TestWithParam<CutOffCase> {};

TEST_P(CutOffRecord, IsDoneAndWarnedOfOnlyInAKeyedLine) {
    const CutOffCase& c = GetParam();
    TempDir dir;
    writeCertificates(dir.path(), 1);
    // Eight entries go into the record, and the warning expected below counts 7, one fewer.
    std::vector<std::string> fields(8, "x");
    fields[0] = "1";
    writeFile(dir / "cut.dat", dataFile("0", "0", recordLine(fields, ',', '"')));
    // This entry is a relative name, and the result line gives it back as written; the check on
    // "data" below relies on that.
    writeFile(dir / "list", readFile(dir / "list") + "cut.dat\n");
    std::vector<std::string> args = c.options;
    for (const char* arg : {"--pdf-dir", "out", "--batch", "list"}) {
        args.emplace_back(arg);
    }
    const RunResult run = runProgram(args, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<nlohmann::json> lines =
        resultLines(fs::exists(dir / "r.jsonl") ? readFile(dir / "r.jsonl") : run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(fs::exists(dir / "cut.dat"));
    // The lines come as the documents are done, not in list order.
    for (const nlohmann::json& line : lines) {
        EXPECT_EQ(line["status"], "done") << line;
        // The complete certificate must carry no warning in any case, and the cut-off one none in
        // the classic case.
        if (line["data"] != "cut.dat" || !c.warned) {
            EXPECT_FALSE(line.contains("warning")) << line;
            continue;
        }
        ASSERT_TRUE(line.contains("warning")) << line;
        // The text is checked from both ends, leaving out the number of fields the form reads, so
        // a change to that number doesn't break the test.
        EXPECT_TRUE(line["warning"].get<std::string>().starts_with(
            "the customer record on line 5 is cut off: it gives 7 of the "))
            << line;
        EXPECT_TRUE(line["warning"].get<std::string>().ends_with(" fields its form reads")) << line;
    }
}

// Either option of a scheduled run, --results or --shard, is enough to turn the warning on; share
// 1/1 is the whole list, so both documents are still done.
INSTANTIATE_TEST_SUITE_P(Runs, CutOffRecord,
                         testing::Values(CutOffCase{"Classic", {}, false},
                                         CutOffCase{"ResultsFile", {"--results", "r.jsonl"}, true},
                                         CutOffCase{"Share", {"--shard", "1/1"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResultsFileTest, AFileOfAnythingElseIsRefusedBeforeAnyDocument) {
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), 2);
    // This foreign line is complete, with its newline, so it can't pass for a result line cut
    // short, which a run tolerates.
    writeFile(dir / "r.jsonl", "path,status\n");
    const RunResult run =
        runProgram({"--results", "r.jsonl", "--pdf-dir", "out", "--batch", "list"}, dir.path());
    EXPECT_EQ(run.exitStatus, 4);
    EXPECT_NE(run.err.find("the results file r.jsonl holds more than result lines: line 1 is not "
                           "a result line of this program"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(readFile(dir / "r.jsonl"), "path,status\n");
    EXPECT_TRUE(fs::exists(dir / names[0]));
    // The refusal comes before the output folder is made, not just before the first document.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(ResultsFileTest, ALineCutShortByACrashIsPassedOverAndSaidSo) {
    TempDir dir;
    writeCertificates(dir.path(), 2);
    // The missing newline matters: this is what a write stopped halfway leaves at the end of the
    // file.
    writeFile(dir / "r.jsonl", "{\"data\": \"/gone/c9.dat\", \"sta");
    const RunResult run =
        runProgram({"--results", "r.jsonl", "--pdf-dir", "out", "--batch", "list"}, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("the results file r.jsonl: 1 line was cut short when an earlier run "
                           "ended; ignored"),
              std::string::npos)
        << run.err;
    const std::string text = readFile(dir / "r.jsonl");
    // The fragment is kept and ended with a newline, so the first new result line doesn't run on
    // from it. Calling rfind with position 0 tests only the start of the text.
    EXPECT_EQ(text.rfind("{\"data\": \"/gone/c9.dat\", \"sta\n", 0), 0u) << text;
    // The fragment isn't valid JSON, so parsing starts after its newline.
    EXPECT_EQ(resultLines(text.substr(text.find('\n') + 1)).size(), 2u);
}

struct CannotGoOnCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const CannotGoOnCase& c, std::ostream* os) {
    *os << c.name;
}

class CannotGoOn : public testing::TestWithParam<CannotGoOnCase> {};

// Exit 4 only with the options of a scheduled run; a classic batch keeps its 1.
TEST_P(CannotGoOn, ExitsWithFourWithAResultsFileOrAShareAndOneWithout) {
    TempDir dir;
    writeCertificates(dir.path(), 1);
    // A plain file under this name makes file/out impossible to create as a folder, which the
    // NoFolder case needs.
    writeFile(dir / "file", "");
    const std::vector<std::string>& args = GetParam().args;
    // Both rounds use one folder, so the first must leave the data file and list untouched for the
    // second to meet the same fault.
    for (const bool scheduled : {true, false}) {
        std::vector<std::string> call = args;
        if (scheduled) {
            // Share 1/1 covers the whole list, so the exit status is the only thing it should
            // change here.
            call.insert(call.begin(), {"--shard", "1/1"});
        }
        const RunResult run = runProgram(call, dir.path());
        EXPECT_EQ(run.exitStatus, scheduled ? 4 : 1) << run.err;
        EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
        EXPECT_TRUE(fs::exists(dir / "c0001.dat"));
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, CannotGoOn,
                         testing::Values(CannotGoOnCase{"NoList",
                                                        {"--pdf-dir", "out", "--batch", "nolist"},
                                                        "cannot read the list nolist"},
                                         CannotGoOnCase{
                                             "NoFolder",
                                             {"--pdf-dir", "file/out", "--batch", "list"},
                                             "cannot make the folder file/out"},
                                         CannotGoOnCase{"NoSpooler", {"--batch", "list"}, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResultsFileTest, AResultsFileThatCannotBeOpenedIsARunThatCannotGoOn) {
    TempDir dir;
    writeCertificates(dir.path(), 1);
    // The folder "no" doesn't exist, and the program reports that instead of creating it.
    const RunResult run =
        runProgram({"--results", "no/r.jsonl", "--pdf-dir", "out", "--batch", "list"}, dir.path());
    EXPECT_EQ(run.exitStatus, 4);
    EXPECT_NE(run.err.find("cannot open the results file no/r.jsonl: No such file or directory"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::exists(dir / "c0001.dat"));
}

// The shares of a list together are the list, each line in one of them.
TEST(ShardTest, TheSharesOfAListCoverItOnce) {
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), 30);
    // A multiset keeps repeats, so a document with two done lines would make the comparison fail.
    std::multiset<std::string> done;
    for (const char* share : {"1/3", "2/3", "3/3"}) {
        // The shares run one after another and append to the same results file, which is read once
        // after the last.
        const RunResult run = runProgram(
            {"--shard", share, "--results", "r.jsonl", "--pdf-dir", "out", "--batch", "list"},
            dir.path());
        EXPECT_EQ(run.exitStatus, 0) << run.err;
    }
    for (const nlohmann::json& line : resultLines(readFile(dir / "r.jsonl"))) {
        EXPECT_EQ(line["status"], "done");
        // The result lines hold paths while names holds bare file names, so only the last part is
        // compared.
        done.insert(fs::path(line["data"].get<std::string>()).filename().string());
    }
    EXPECT_EQ(done, std::multiset<std::string>(names.begin(), names.end()));
    EXPECT_EQ(folderEntries(dir / "out").size(), 30u);
}

TEST(ShardTest, ASlurmShareOutsideAnArrayJobIsAUsageErrorNamingTheVariable) {
    TempDir dir;
    writeCertificates(dir.path(), 1);
    const RunResult run =
        runProgram({"--shard=slurm", "--pdf-dir", "out", "--batch", "list"}, dir.path(),
                   {{"SLURM_ARRAY_TASK_ID", "7"},
                    {"SLURM_ARRAY_TASK_MIN", "0"},
                    {"SLURM_ARRAY_TASK_COUNT", std::nullopt}});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find("SLURM_ARRAY_TASK_COUNT"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(dir / "c0001.dat"));
    // The lowest task number is 3 and there is one task, so task 3 is the first and only share and
    // takes the whole list. Numbering shares from the task id alone would put it outside a count
    // of 1.
    const RunResult task =
        runProgram({"--shard=slurm", "--pdf-dir", "out", "--batch", "list"}, dir.path(),
                   {{"SLURM_ARRAY_TASK_ID", "3"},
                    {"SLURM_ARRAY_TASK_MIN", "3"},
                    {"SLURM_ARRAY_TASK_COUNT", "1"}});
    EXPECT_EQ(task.exitStatus, 0) << task.err;
    EXPECT_FALSE(fs::exists(dir / "c0001.dat"));
}

TEST(DataFileLockTest, ABatchLeavesADataFileAnotherRunHoldsAndSaysBusy) {
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), 3);
    // The second list entry is locked until the test ends, so the run meets the lock however its
    // documents are ordered.
    const HeldLock held(dir / names[1]);
    const RunResult run =
        runProgram({"--results", "r.jsonl", "--pdf-dir", "out", "--batch", "list"}, dir.path());
    // A busy document isn't a failure: the batch still exits with 0 and leaves it to the holder.
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("done 2, failed 0, busy 1"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(dir / names[1]));
    EXPECT_FALSE(fs::exists(dir / "out" / "c0002.pdf"));
    for (const nlohmann::json& line : resultLines(readFile(dir / "r.jsonl"))) {
        // The busy document gets a result line too, found here by its list line, 2.
        EXPECT_EQ(line["status"], line["line"] == 2 ? "busy" : "done") << line;
    }
}

TEST(DataFileLockTest, ASingleRunOnAHeldDataFileFailsAndKeepsIt) {
    TempDir dir;
    writeFile(dir / "c.dat", dataFile("0", "0"));
    const HeldLock held(dir / "c.dat");
    const RunResult run = runProgram({"--pdf", "c.pdf", "c.dat"}, dir.path());
    // Unlike a batch, a run on a single data file has nothing else to do, so a held file makes it
    // fail.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("the data file is being printed by another run"), std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::exists(dir / "c.dat"));
    EXPECT_FALSE(fs::exists(dir / "c.pdf"));
}

// The PDFs of a lost host's share are its journal: its share run again elsewhere finds them.
TEST(EarlierOutputTest, AGoneDataFileWhosePdfThisProgramMadeIsDoneEarlier) {
    TempDir dir;
    writeCertificates(dir.path(), 3);
    // This run makes the PDFs and deletes the data files. It has no results file, so the PDFs are
    // all the next run can go by.
    ASSERT_EQ(runProgram({"--pdf-dir", "out", "--batch", "list"}, dir.path()).exitStatus, 0);
    const RunResult again = runProgram({"--pdf-dir", "out", "--batch", "list"}, dir.path());
    EXPECT_EQ(again.exitStatus, 0) << again.err;
    const std::vector<nlohmann::json> lines = resultLines(again.out);
    // Documents done earlier are still reported on standard output, one line each, marked as
    // earlier; with a results file they would add no line.
    ASSERT_EQ(lines.size(), 3u);
    for (const nlohmann::json& line : lines) {
        EXPECT_EQ(line["status"], "done") << line;
        EXPECT_EQ(line["earlier"], true) << line;
    }
    // A PDF not of this program's under the name is no proof.
    writeFile(dir / "out" / "c0001.pdf", "%PDF-1.4\n");
    const RunResult foreign = runProgram({"--pdf-dir", "out", "--batch", "list"}, dir.path());
    // The first document now has neither its data file nor a PDF that proves it done, so it fails
    // and the batch exits with 1.
    EXPECT_EQ(foreign.exitStatus, 1);
}

}  // namespace
}  // namespace e2e
