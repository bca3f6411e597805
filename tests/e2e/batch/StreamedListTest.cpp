// A list read from a pipe is worked on as its lines come: each line's document is done and told
// before the next line is even written, the checks against earlier lines hold as the lines
// come, and the end of the input ends the run.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "ResultLines.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A loaded machine may take many times the usual; only a hang reaches this.
constexpr auto kHang = std::chrono::milliseconds(120s);

// The program, its standard input a pipe the test writes to a line at a time.
class FedBatch {
public:
    FedBatch(const std::vector<std::string>& args, const fs::path& dir) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("no pipe");
        }
        program_.emplace(args, dir, EnvChanges{}, ends[0]);
        ::close(ends[0]);
        input_ = ends[1];
    }
    ~FedBatch() { endInput(); }
    FedBatch(const FedBatch&) = delete;
    FedBatch& operator=(const FedBatch&) = delete;

    bool feed(const std::string& line) {
        const std::string text = line + "\n";
        return ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    void endInput() {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
    }
    // Waits until the program has told count documents; whether it has.
    bool toldWithin(std::size_t count) {
        return waitFor([&] { return resultLines(program_->outputSoFar()).size() >= count; }, kHang);
    }
    RunningProgram& program() { return *program_; }

private:
    std::optional<RunningProgram> program_;
    int input_ = -1;
};

TEST(StreamedListTest, EachLineIsDoneBeforeTheNextIsWritten) {
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), 3);
    FedBatch batch({"--jobs", "2", "--pdf-dir", "out", "--batch", "-"}, dir.path());
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(batch.feed((dir / names[i]).string()));
        ASSERT_TRUE(batch.toldWithin(i + 1)) << "no result line for line " << i + 1;
        EXPECT_FALSE(fs::exists(dir / names[i]));
        EXPECT_TRUE(fs::exists(dir / "out" / (names[i].substr(0, 5) + ".pdf")));
        EXPECT_TRUE(batch.program().running());  // the input has not ended
    }
    batch.endInput();
    const bool ended = endsWithin(batch.program(), kHang);
    const RunResult run = batch.program().finish();
    ASSERT_TRUE(ended) << "still running after its input ended";
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<nlohmann::json> lines = resultLines(run.out);
    ASSERT_EQ(lines.size(), names.size()) << run.out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(lines[i]["data"], (dir / names[i]).string());
        EXPECT_EQ(lines[i]["status"], "done") << lines[i];
    }
}

// A line whose PDF an earlier line already gives is refused when it comes, long after the
// earlier one is done.
TEST(StreamedListTest, ALaterLineGivingTheSamePdfIsRefusedAsItComes) {
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), 1);
    fs::create_directories(dir / "again");
    fs::copy_file(dir / names[0], dir / "again" / names[0]);
    FedBatch batch({"--pdf-dir", "out", "--batch", "-"}, dir.path());
    ASSERT_TRUE(batch.feed(names[0]));
    ASSERT_TRUE(batch.toldWithin(1));
    ASSERT_TRUE(batch.feed("again/" + names[0]));
    ASSERT_TRUE(batch.toldWithin(2));
    batch.endInput();
    const bool ended = endsWithin(batch.program(), kHang);
    const RunResult run = batch.program().finish();
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    const std::vector<nlohmann::json> lines = resultLines(run.out);
    ASSERT_EQ(lines.size(), 2U) << run.out;
    EXPECT_EQ(lines[0]["status"], "done") << lines[0];
    EXPECT_EQ(lines[1]["status"], "failed") << lines[1];
    EXPECT_EQ(lines[1]["error"],
              "PDF file out/" + names[0].substr(0, 5) + ".pdf is already the output of " + names[0])
        << lines[1];
    EXPECT_TRUE(fs::exists(dir / "again" / names[0]));  // kept: nothing was written over
}

// A stop while the batch waits for its next line ends it at once.
TEST(StreamedListTest, AStopWhileWaitingForALineEndsTheRun) {
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), 1);
    FedBatch batch({"--pdf-dir", "out", "--batch", "-"}, dir.path());
    ASSERT_TRUE(batch.feed((dir / names[0]).string()));
    ASSERT_TRUE(batch.toldWithin(1));
    batch.program().signal(SIGTERM);
    const bool ended = endsWithin(batch.program(), kHang);
    const RunResult run = batch.program().finish();
    ASSERT_TRUE(ended) << "still waiting for its input after SIGTERM";
    EXPECT_EQ(run.exitStatus, 128 + SIGTERM) << run.err;
    EXPECT_EQ(resultLines(run.out).size(), 1U) << run.out;
}

}  // namespace
}  // namespace e2e
