// The names archive copies get, and the fund account they are filed under.
#include "office/ArchiveName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "driver/DataLines.h"

namespace zedi {
namespace {

std::tm printedAt(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

struct NameCase {
    const char* name;
    const char* kind;
    std::u16string fundAccount;
    int attempt;
    std::string fileName;
};
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class ArchiveNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ArchiveNameTest, KindAccountAndTimeMakeAPlainFileName) {
    const NameCase& c = GetParam();
    EXPECT_EQ(archiveFileName(c.kind, c.fundAccount, printedAt(2026, 1, 5, 7, 8, 9), c.attempt),
              c.fileName);
}

INSTANTIATE_TEST_SUITE_P(
    FundAccounts, ArchiveNameTest,
    ::testing::Values(
        NameCase{"LettersDigitsDashUnderscoreKept", "certificate", u"Ab-09_z", 1,
                 "certificate-Ab-09_z-20260105-070809.pdf"},
        // A slash would put the copy into another folder, dots could climb out of this one.
        NameCase{"SlashesAndDots", "statement", u"../88/01", 1,
                 "statement-___88_01-20260105-070809.pdf"},
        NameCase{"Blanks", "certificate", u"8800 1234\t5", 1,
                 "certificate-8800_1234_5-20260105-070809.pdf"},
        NameCase{"Empty", "statement", u"", 1, "statement-unknown-20260105-070809.pdf"},
        // Every Chinese character is one underscore, not one per byte of its encoding.
        NameCase{"GbkText", "certificate", u"账户８８０1", 1,
                 "certificate-_____1-20260105-070809.pdf"},
        NameCase{"BeyondTheBasicPlaneOneCharacter", "certificate", u"\U00020000A", 1,
                 "certificate-_A-20260105-070809.pdf"},
        NameCase{"ATakenNameGetsTheNextNumber", "certificate", u"8801", 2,
                 "certificate-8801-20260105-070809-2.pdf"},
        NameCase{"AndSoOn", "statement", u"8801", 13, "statement-8801-20260105-070809-13.pdf"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArchiveNameTest, TheTimeHasAllItsDigitsAtTheEndOfTheYear) {
    EXPECT_EQ(archiveFileName("statement", u"1", printedAt(2027, 12, 31, 23, 59, 58), 1),
              "statement-1-20271231-235958.pdf");
}

// ---- The account is what the document prints.

DataLines linesOf(const std::string& gbkBytes) {
    return DataLines::fromBytes(gbkBytes);
}

// A customer record whose field `field` is value and whose other fields are their numbers.
std::string customerRecord(int field, const std::string& value, int fields = 43) {
    std::string line = "\"1\"";
    for (int n = 2; n <= fields; ++n) {
        line += ",\"" + (n == field ? value : std::to_string(n)) + "\"";
    }
    return line;
}

TEST(FundAccountTest, TheCertificatesLastCustomerRecordAndTheStatementsFirst) {
    const DataLines lines = linesOf("0\r\n0\r\n\r\n\r\n" + customerRecord(10, "A-1") + "\r\n" +
                                    customerRecord(10, "B-2") + "\r\n");
    EXPECT_EQ(fundAccountOf(lines, ReportKind::Certificate, u',', u'"'), u"B-2");

    const DataLines statement =
        linesOf("1\r\n0\r\n20240101\r\n20241231\r\n\"2\",\"x\",\"y\"\r\n" +
                customerRecord(42, "S 01") + "\r\n" + customerRecord(42, "S 02") + "\r\n");
    EXPECT_EQ(fundAccountOf(statement, ReportKind::Statement, u',', u'"'), u"S 01");
}

TEST(FundAccountTest, NoRecordOrTheFieldIsTheLastOneIsNoAccount) {
    EXPECT_EQ(fundAccountOf(linesOf("1\r\n0\r\n\r\n\r\n"), ReportKind::Statement, u',', u'"'), u"");
    // Field 42 of 42 fields is the line's last, which is never delivered.
    EXPECT_EQ(fundAccountOf(linesOf("1\r\n0\r\n\r\n\r\n" + customerRecord(42, "S", 42) + "\r\n"),
                            ReportKind::Statement, u',', u'"'),
              u"");
}

TEST(FundAccountTest, ReadWithTheJobsDelimiterAndQuoteAndDecodedFromGbk) {
    // 账户 in GBK.
    const std::string record = "'1'|'2'|'3'|'4'|'5'|'6'|'7'|'8'|'9'|'\xD5\xCB\xBB\xA7'|'11'|'12'";
    EXPECT_EQ(
        fundAccountOf(linesOf("0\n0\n\n\n" + record + "\n"), ReportKind::Certificate, u'|', u'\''),
        u"账户");
}

}  // namespace
}  // namespace zedi
