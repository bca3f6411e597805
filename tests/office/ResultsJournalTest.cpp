#include "office/ResultsJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace zedi {
namespace {

std::string doneLine(const std::string& data, int line, const std::string& digest) {
    return R"({"data": ")" + data + R"(", "status": "done", "line": )" + std::to_string(line) +
           R"(, "data_sha256": ")" + digest +
           R"(", "pages": 1, "output": "/out/a.pdf", "job": null, "error": null})" + "\n";
}

std::string failedLine(const std::string& data, int line, const std::string& status = "failed") {
    return R"({"data": ")" + data + R"(", "status": ")" + status + R"(", "line": )" +
           std::to_string(line) +
           R"(, "data_sha256": null, "pages": 0, "output": null, "job": null, "error": "x"})" +
           "\n";
}

struct JournalCase {
    const char* name;
    std::string text;
    std::map<std::string, std::string> done;  // data -> digest
    std::size_t cutLines;
};

class JournalReading : public testing::TestWithParam<JournalCase> {};

TEST_P(JournalReading, FindsTheDocumentsDoneAndPassesOverCutLines) {
    const JournalCase& c = GetParam();
    const JournalContents contents = readJournal(c.text);
    std::map<std::string, std::string> done;
    for (const auto& [data, entry] : contents.done) {
        done[data] = entry.dataSha256;
    }
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(contents.cutLines, c.cutLines);
}

const std::string kA = doneLine("/d/a.dat", 1, "aa");
const std::string kB = doneLine("/d/b.dat", 2, "bb");

INSTANTIATE_TEST_SUITE_P(
    Texts, JournalReading,
    testing::Values(
        JournalCase{"Empty", "", {}, 0},
        JournalCase{"TwoDone", kA + kB, {{"/d/a.dat", "aa"}, {"/d/b.dat", "bb"}}, 0},
        JournalCase{"FailedThenDone", failedLine("/d/a.dat", 1) + kA, {{"/d/a.dat", "aa"}}, 0},
        JournalCase{"DoneThenFailed", kA + failedLine("/d/a.dat", 1), {{"/d/a.dat", "aa"}}, 0},
        JournalCase{"BusyOnly", failedLine("/d/a.dat", 1, "busy"), {}, 0},
        // Paper that may be out is not done: the rerun takes the document up again.
        JournalCase{"UnknownAndAtSpooler",
                    failedLine("/d/a.dat", 1, "unknown") + failedLine("/d/b.dat", 2, "at spooler"),
                    {},
                    0},
        // A message whose 250 was not recorded is sent again by the rerun; one "sent" is done.
        JournalCase{"SendingIsNotSent",
                    failedLine("/d/a.dat", 1, "sending") +
                        std::regex_replace(doneLine("/d/b.dat", 2, "bb"), std::regex("\"done\""),
                                           "\"sent\""),
                    {{"/d/b.dat", "bb"}},
                    0},
        JournalCase{"CutLastLine", kA + kB.substr(0, 30), {{"/d/a.dat", "aa"}}, 1},
        JournalCase{"CutLastLineWithoutItsBreak",
                    kA + kB.substr(0, kB.size() - 2),
                    {{"/d/a.dat", "aa"}},
                    1},
        JournalCase{"CutInsideItsFirstBytes", kA + "{\"da", {{"/d/a.dat", "aa"}}, 1},
        // A run that resumed after a crash went on on the next line.
        JournalCase{"CutLineThenMore", kA.substr(0, 40) + "\n" + kB, {{"/d/b.dat", "bb"}}, 1},
        JournalCase{"LastLineWholeButItsBreak",
                    kA + kB.substr(0, kB.size() - 1),
                    {{"/d/a.dat", "aa"}, {"/d/b.dat", "bb"}},
                    0},
        JournalCase{
            "EscapedPath", doneLine(R"(/d/\"q\".dat)", 1, "cc"), {{"/d/\"q\".dat", "cc"}}, 0}),
    [](const testing::TestParamInfo<JournalCase>& info) { return info.param.name; });

class ForeignJournal : public testing::TestWithParam<std::string> {};

TEST_P(ForeignJournal, IsRefusedNamingTheLine) {
    try {
        readJournal(kA + GetParam() + kB);
        FAIL() << "accepted";
    } catch (const JournalError& error) {
        EXPECT_STREQ(error.what(), "line 2 is not a result line of this program");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ForeignJournal,
    testing::Values("certificate-0001.dat\n", "{\"data\": 1, \"status\": \"done\"}\n", "{}\n",
                    "[1, 2]\n",
                    // the classic batch's lines: no list line, no digest
                    R"({"data": "/d/a.dat", "status": "done", "pages": 1, "output": null})"
                    "\n",
                    R"({"data": "/d/a.dat", "status": "lost", "line": 1, "data_sha256": null})"
                    "\n",
                    R"({"status": "done", "data": "/d/a.dat", "line": 1, "data_sha256": null)"
                    "\n",
                    "#!/bin/sh\n"));

class JournalFile : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("journal-test-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "results.jsonl").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string text() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    void write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }

    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(JournalFile, IsCreatedAndAppendedTo) {
    {
        ResultsJournal journal(path_);
        EXPECT_TRUE(journal.contents().done.empty());
        journal.append(kA);
        journal.sync();
    }
    {
        ResultsJournal journal(path_);
        EXPECT_EQ(journal.contents().done.size(), 1u);
        journal.append(kB);
        EXPECT_EQ(journal.reread().done.size(), 2u);
    }
    EXPECT_EQ(text(), kA + kB);
}

// The next line after one cut short starts a line of its own, so that both stay readable.
TEST_F(JournalFile, AppendsAfterACutLineOnALineOfItsOwn) {
    write(kA + kB.substr(0, 25));
    {
        ResultsJournal journal(path_);
        EXPECT_EQ(journal.contents().cutLines, 1u);
        journal.append(kB);
    }
    EXPECT_EQ(text(), kA + kB.substr(0, 25) + "\n" + kB);
    const JournalContents again = ResultsJournal(path_).contents();
    EXPECT_EQ(again.done.size(), 2u);
    EXPECT_EQ(again.cutLines, 1u);
}

TEST_F(JournalFile, ForeignContentIsRefusedAndLeftAsItIs) {
    write("name,status\n");
    try {
        ResultsJournal journal(path_);
        FAIL() << "accepted";
    } catch (const JournalError& error) {
        EXPECT_NE(std::string(error.what()).find(path_), std::string::npos) << error.what();
    }
    EXPECT_EQ(text(), "name,status\n");
}

TEST_F(JournalFile, AFolderOrAMissingFolderIsRefused) {
    EXPECT_THROW(ResultsJournal(dir_.string()), JournalError);
    EXPECT_THROW(ResultsJournal((dir_ / "no" / "results.jsonl").string()), JournalError);
}

}  // namespace
}  // namespace zedi
