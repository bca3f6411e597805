// The batch's list, the PDF names it gives, and the result lines a calling system reads.
#include "office/BatchList.h"
#include "office/ResultLine.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zedi {
namespace {

TEST(BatchListTest, TrimsLinesSkipsBlankOnesAndRefusesAPdfNameGivenBefore) {
    const auto entries =
        readBatchList(" a/c1.dat \r\n\n\t\nb/c1.txt\nc1\n.hidden\ns.2024.dat", "out");
    ASSERT_EQ(entries.size(), 5U);
    EXPECT_EQ(entries[0].path, "a/c1.dat");
    EXPECT_EQ(entries[0].pdfPath, "out/c1.pdf");
    EXPECT_EQ(entries[0].sameOutputAs, std::nullopt);
    EXPECT_EQ(entries[1].sameOutputAs, 0U);  // b/c1.txt becomes out/c1.pdf as well
    EXPECT_EQ(entries[2].sameOutputAs, 0U);  // so does c1
    // The reason names the earlier line itself: a long list does not keep that entry.
    EXPECT_EQ(entries[2].refusal, "PDF file out/c1.pdf is already the output of a/c1.dat");
    EXPECT_EQ(entries[3].refusal, std::nullopt);
    EXPECT_EQ(entries[3].pdfPath, "out/.hidden.pdf");
    EXPECT_EQ(entries[4].pdfPath, "out/s.2024.pdf");
    EXPECT_TRUE(readBatchList("c.dat\nc.dat\n", "").at(1).pdfPath.empty());
}

TEST(BatchListTest, AResultIsOneJsonObjectOnOneLine) {
    EXPECT_EQ(
        resultLine({"in/c.dat", true, 3, "out/c.pdf", std::nullopt, std::nullopt, std::nullopt}),
        "{\"data\": \"in/c.dat\", \"status\": \"done\", \"pages\": 3, \"output\": "
        "\"out/c.pdf\", \"job\": null, \"error\": null}\n");
    EXPECT_EQ(resultLine({"c.dat", true, 1, "Forms", 17, std::nullopt, std::nullopt}),
              "{\"data\": \"c.dat\", \"status\": \"done\", \"pages\": 1, \"output\": \"Forms\", "
              "\"job\": 17, \"error\": null}\n");
    // Quotes, backslashes and control characters escaped; bytes that are not UTF-8 replaced.
    EXPECT_EQ(resultLine({"a\"b\\c\x01\xC4\xE3.dat", false, 0, std::nullopt, std::nullopt,
                          "Cannot open file \xC4\xE3\n", std::nullopt}),
              "{\"data\": \"a\\\"b\\\\c\\u0001\xEF\xBF\xBD\xEF\xBF\xBD.dat\", \"status\": "
              "\"failed\", \"pages\": 0, \"output\": null, \"job\": null, \"error\": \"Cannot "
              "open file \xEF\xBF\xBD\xEF\xBF\xBD\\n\"}\n");
    // A followed job's end state, only where it was followed.
    EXPECT_EQ(resultLine({"c.dat", false, 1, "Jam", 4, "printer \"Jam\" did not print job 4: x",
                          "aborted"}),
              "{\"data\": \"c.dat\", \"status\": \"failed\", \"pages\": 1, \"output\": \"Jam\", "
              "\"job\": 4, \"job_state\": \"aborted\", \"error\": \"printer \\\"Jam\\\" did not "
              "print job 4: x\"}\n");
    // Valid UTF-8, Chinese too, passes as it is.
    EXPECT_NE(resultLine({"张三.dat", false, 0, {}, {}, {}, {}}).find("张三.dat"),
              std::string::npos);
}

TEST(BatchListTest, AnArchivingBatchNamesEachCopyAndOnlyItsLinesHaveTheKey) {
    BatchResult printed{"c.dat", true, 1, "Forms", 4, std::nullopt, std::nullopt};
    printed.archiveAsked = true;
    printed.archive = "/srv/a/certificate-88-20260101-090000.pdf";
    EXPECT_EQ(resultLine(printed),
              "{\"data\": \"c.dat\", \"status\": \"done\", \"pages\": 1, \"output\": \"Forms\", "
              "\"job\": 4, \"error\": null, \"archive\": "
              "\"/srv/a/certificate-88-20260101-090000.pdf\"}\n");
    BatchResult failed{"d.dat", false, 0, std::nullopt, std::nullopt, "refused", std::nullopt};
    failed.archiveAsked = true;
    EXPECT_NE(resultLine(failed).find(", \"archive\": null}"), std::string::npos);
    failed.archiveAsked = false;
    EXPECT_EQ(resultLine(failed).find("archive"), std::string::npos);
}

TEST(BatchListTest, ALineHoldingANulByteIsRefusedNeverCutShort) {
    using namespace std::string_literals;
    // Line numbers count every line of the list, blank ones too.
    const auto entries = readBatchList("c0.dat\0junk\n\nc1.dat\n\0\n \0c2.dat\nc0.dat\n"s, "out");
    ASSERT_EQ(entries.size(), 5U);
    EXPECT_EQ(entries[0].refusal, "list line 1 holds a NUL byte");
    EXPECT_EQ(entries[1].refusal, std::nullopt);
    EXPECT_EQ(entries[2].refusal, "list line 4 holds a NUL byte");
    EXPECT_EQ(entries[3].refusal, "list line 5 holds a NUL byte");
    // The refused line names no PDF: the c0.dat after it is the first to take out/c0.pdf.
    EXPECT_EQ(entries[4].path, "c0.dat");
    EXPECT_EQ(entries[4].refusal, std::nullopt);
    EXPECT_EQ(entries[4].sameOutputAs, std::nullopt);
}

TEST(BatchListTest, OnlyADocumentDoneEarlierSaysSo) {
    BatchResult earlier{"c.dat", true, 0, "out/c.pdf", std::nullopt, std::nullopt, std::nullopt};
    earlier.earlier = true;
    EXPECT_EQ(resultLine(earlier),
              "{\"data\": \"c.dat\", \"status\": \"done\", \"earlier\": true, \"pages\": 0, "
              "\"output\": \"out/c.pdf\", \"job\": null, \"error\": null}\n");
    earlier.earlier = false;
    EXPECT_EQ(resultLine(earlier).find("earlier"), std::string::npos);
}

class SameDataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zedi-list-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        std::filesystem::create_directories(root_ / "sub");
        std::ofstream(root_ / "c.dat") << "c";
        std::ofstream(root_ / "other.dat") << "c";  // the same bytes, another file
        std::filesystem::create_hard_link(root_ / "c.dat", root_ / "hard.dat");
        std::filesystem::create_symlink("c.dat", root_ / "link.dat");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::string at(const std::string& name) const { return (root_ / name).string(); }

    std::filesystem::path root_;
};

TEST_F(SameDataFiles, TheSameFileUnderAnySpellingIsRefusedAfterItsFirstLine) {
    std::vector<BatchEntry> entries;
    for (const std::string& path :
         {at("c.dat"), at("other.dat"), at("sub/../c.dat"), root_.string() + "//./c.dat",
          at("hard.dat"), at("link.dat"), at("missing.dat"), at("missing.dat")}) {
        entries.push_back({path, {}, std::nullopt, std::nullopt});
    }
    refuseSameDataFiles(entries);
    EXPECT_EQ(entries[0].refusal, std::nullopt);
    EXPECT_EQ(entries[1].refusal, std::nullopt);
    for (std::size_t i = 2; i < 6; ++i) {
        EXPECT_EQ(entries[i].refusal,
                  "data file " + entries[i].path + " is already listed as " + at("c.dat"))
            << entries[i].path;
    }
    // Names of no file are left to fail when they are read.
    EXPECT_EQ(entries[6].refusal, std::nullopt);
    EXPECT_EQ(entries[7].refusal, std::nullopt);
}

}  // namespace
}  // namespace zedi
