// The batch's list, the PDF names it gives, and the result lines a calling system reads.
#include "driver/BatchList.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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
    EXPECT_EQ(entries[3].pdfPath, "out/.hidden.pdf");
    EXPECT_EQ(entries[4].pdfPath, "out/s.2024.pdf");
    EXPECT_TRUE(readBatchList("c.dat\nc.dat\n", "").at(1).pdfPath.empty());
}

TEST(BatchListTest, AResultIsOneJsonObjectOnOneLine) {
    EXPECT_EQ(resultLine({"in/c.dat", true, 3, "out/c.pdf", std::nullopt, std::nullopt}),
              "{\"data\": \"in/c.dat\", \"status\": \"done\", \"pages\": 3, \"output\": "
              "\"out/c.pdf\", \"job\": null, \"error\": null}\n");
    EXPECT_EQ(resultLine({"c.dat", true, 1, "Forms", 17, std::nullopt}),
              "{\"data\": \"c.dat\", \"status\": \"done\", \"pages\": 1, \"output\": \"Forms\", "
              "\"job\": 17, \"error\": null}\n");
    // Quotes, backslashes and control characters escaped; bytes that are not UTF-8 replaced.
    EXPECT_EQ(resultLine({"a\"b\\c\x01\xC4\xE3.dat", false, 0, std::nullopt, std::nullopt,
                          "Cannot open file \xC4\xE3\n"}),
              "{\"data\": \"a\\\"b\\\\c\\u0001\xEF\xBF\xBD\xEF\xBF\xBD.dat\", \"status\": "
              "\"failed\", \"pages\": 0, \"output\": null, \"job\": null, \"error\": \"Cannot "
              "open file \xEF\xBF\xBD\xEF\xBF\xBD\\n\"}\n");
    // Valid UTF-8, Chinese too, passes as it is.
    EXPECT_NE(resultLine({"张三.dat", false, 0, {}, {}, {}}).find("张三.dat"), std::string::npos);
}

TEST(BatchListTest, AnArchivingBatchNamesEachCopyAndOnlyItsLinesHaveTheKey) {
    BatchResult printed{"c.dat", true, 1, "Forms", 4, std::nullopt};
    printed.archiveAsked = true;
    printed.archive = "/srv/a/certificate-88-20260101-090000.pdf";
    EXPECT_EQ(resultLine(printed),
              "{\"data\": \"c.dat\", \"status\": \"done\", \"pages\": 1, \"output\": \"Forms\", "
              "\"job\": 4, \"error\": null, \"archive\": "
              "\"/srv/a/certificate-88-20260101-090000.pdf\"}\n");
    BatchResult failed{"d.dat", false, 0, std::nullopt, std::nullopt, "refused"};
    failed.archiveAsked = true;
    EXPECT_NE(resultLine(failed).find(", \"archive\": null}"), std::string::npos);
    failed.archiveAsked = false;
    EXPECT_EQ(resultLine(failed).find("archive"), std::string::npos);
}

}  // namespace
}  // namespace zedi
