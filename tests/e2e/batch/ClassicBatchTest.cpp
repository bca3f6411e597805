// A batch without --results or --shard tells its documents as batches always did: the same
// failures as a batch with a results file, with the same status and message, but without the
// list line and digest, without totals on a standard error that is no terminal, and with exit
// status 1 where a scheduled run says 4.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "ResultLines.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct ClassicCase {
    const char* name;
    std::vector<std::string> args;  // before --batch list
    std::string list;               // the list's text; the folder holds c0001.dat
    int classicStatus;
    int resultsStatus;                  // the same batch with --results
    std::vector<std::string> statuses;  // of the lines, in order
    std::string error;                  // how the last line's error starts ("" for null)
    std::string listName = "list";
};
void PrintTo(const ClassicCase& c, std::ostream* os) {
    *os << c.name;
}

std::set<std::string> keysOf(const nlohmann::json& line) {
    std::set<std::string> keys;
    for (const auto& [key, value] : line.items()) {
        keys.insert(key);
    }
    return keys;
}

const std::set<std::string> kClassicKeys = {"data", "status", "pages", "output", "job", "error"};

class ClassicBatchTest : public testing::TestWithParam<ClassicCase> {};

TEST_P(ClassicBatchTest, TellsTheSameFailuresWithTheClassicFieldsAndStatuses) {
    const ClassicCase& c = GetParam();
    for (const bool withResults : {false, true}) {
        SCOPED_TRACE(withResults ? "with --results" : "classic");
        TempDir dir;
        writeCertificates(dir.path(), 1);
        writeFile(dir / "list", c.list);
        writeFile(dir / "file", "");
        std::vector<std::string> args = c.args;
        if (withResults) {
            args.insert(args.begin(), {"--results", "r.jsonl"});
        }
        // One document at a time: the lines come in list order.
        args.insert(args.end(), {"--jobs", "1", "--batch", c.listName});
        const RunResult run = runProgram(args, dir.path());
        EXPECT_EQ(run.exitStatus, withResults ? c.resultsStatus : c.classicStatus) << run.err;
        const std::string text = withResults ? readFile(dir / "r.jsonl") : run.out;
        if (withResults) {
            EXPECT_EQ(run.out, "");
        }
        const std::vector<nlohmann::json> lines = resultLines(text);
        ASSERT_EQ(lines.size(), c.statuses.size()) << text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i]["status"], c.statuses[i]) << lines[i];
            std::set<std::string> expected = kClassicKeys;
            if (withResults) {
                expected.insert({"line", "data_sha256"});
            }
            EXPECT_EQ(keysOf(lines[i]), expected) << lines[i];
        }
        if (!lines.empty()) {
            const nlohmann::json& error = lines.back()["error"];
            if (c.error.empty()) {
                EXPECT_TRUE(error.is_null()) << lines.back();
            } else {
                ASSERT_TRUE(error.is_string()) << lines.back();
                EXPECT_EQ(error.get<std::string>().rfind(c.error, 0), 0U) << lines.back();
            }
        }
        // Totals on a standard error that is no terminal only for a scheduled run.
        EXPECT_EQ(run.err.find("done ") != std::string::npos, withResults && !lines.empty())
            << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ClassicBatchTest,
    testing::Values(ClassicCase{"Done", {"--pdf-dir", "out"}, "c0001.dat\n", 0, 0, {"done"}, ""},
                    ClassicCase{"MissingDataFile",
                                {"--pdf-dir", "out"},
                                "c0001.dat\nmissing.dat\n",
                                1,
                                1,
                                {"done", "failed"},
                                "Cannot open file missing.dat"},
                    ClassicCase{"SamePdfTwice",
                                {"--pdf-dir", "out"},
                                "c0001.dat\n./c0001.dat\n",
                                1,
                                1,
                                {"done", "failed"},
                                "PDF file out/c0001.pdf is already the output of c0001.dat"},
                    ClassicCase{"NulByteInALine",
                                {"--pdf-dir", "out"},
                                std::string("c0001.dat\nc\0.dat\n", 17),
                                1,
                                1,
                                {"done", "failed"},
                                "list line 2 holds a NUL byte"},
                    // The spooler cannot be had: the documents fail with its message, and a
                    // scheduled run says it could not go on.
                    ClassicCase{"NoSpooler",
                                {},
                                "c0001.dat\n",
                                1,
                                4,
                                {"failed"},
                                "cannot print: the print spooler is not running"},
                    ClassicCase{"NoFolder", {"--pdf-dir", "file/out"}, "c0001.dat\n", 1, 4, {}, ""},
                    ClassicCase{"NoList", {"--pdf-dir", "out"}, "", 1, 4, {}, "", "nolist"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
