// The names archive copies get.
#include "office/ArchiveName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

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

// ---- Long accounts: the name fits the folder's limit, and accounts stay apart.

struct LongCase {
    const char* name;
    const char* kind;
    std::u16string fundAccount;
    int attempt;
    std::size_t nameLimit;
    std::string fileName;
};
void PrintTo(const LongCase& c, std::ostream* os) {
    *os << c.name;
}

class LongAccountTest : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongAccountTest, TheNameKeepsToTheLimit) {
    const LongCase& c = GetParam();
    const std::string name = archiveFileName(c.kind, c.fundAccount, printedAt(2026, 1, 5, 7, 8, 9),
                                             c.attempt, c.nameLimit);
    EXPECT_EQ(name, c.fileName);
    EXPECT_LE(name.size(), c.nameLimit);
}

INSTANTIATE_TEST_SUITE_P(
    FundAccounts, LongAccountTest,
    ::testing::Values(
        // 12 + 223 + 20 bytes: the longest account a name takes whole keeps today's name.
        LongCase{"Account223Fits", "certificate", std::u16string(223, u'8'), 1, 255,
                 "certificate-" + std::string(223, '8') + "-20260105-070809.pdf"},
        LongCase{"Account224Shortened", "certificate", std::u16string(224, u'8'), 1, 255,
                 "certificate-" + std::string(206, '8') + "_7d20ac03d1bebf6d-20260105-070809.pdf"},
        LongCase{"Account1000Shortened", "certificate", std::u16string(1000, u'8'), 1, 255,
                 "certificate-" + std::string(206, '8') + "_2a3afef81947ec10-20260105-070809.pdf"},
        // Each Chinese character is one underscore; the digest is of the account as printed.
        LongCase{"GbkAccount", "certificate", std::u16string(300, u'账'), 1, 255,
                 "certificate-" + std::string(206, '_') + "_719702abdc10b392-20260105-070809.pdf"},
        LongCase{"StatementHasRoomForTwoMore", "statement", std::u16string(1000, u'8'), 1, 255,
                 "statement-" + std::string(208, '8') + "_2a3afef81947ec10-20260105-070809.pdf"},
        // A name that fits only without its number is shortened when it gets one.
        LongCase{
            "Account223SecondAttempt", "certificate", std::u16string(223, u'8'), 2, 255,
            "certificate-" + std::string(204, '8') + "_638468674abddc89-20260105-070809-2.pdf"},
        // eCryptfs and some network file systems take 143 bytes.
        LongCase{"SmallerLimit", "certificate", std::u16string(224, u'8'), 1, 143,
                 "certificate-" + std::string(94, '8') + "_7d20ac03d1bebf6d-20260105-070809.pdf"},
        LongCase{"NoRoomButForTheDigest", "certificate", std::u16string(224, u'8'), 1, 48,
                 "certificate-7d20ac03d1bebf6d-20260105-070809.pdf"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LongAccountTest, AccountsThatShareTheirBeginningGetNamesOfTheirOwn) {
    const std::u16string common(400, u'8');
    std::set<std::string> names;
    for (const std::u16string& account :
         {common + u"1", common + u"2", common + u"账", common + u"户", std::u16string(400, u'账'),
          std::u16string(400, u'户')}) {
        names.insert(archiveFileName("statement", account, printedAt(2026, 1, 5, 7, 8, 9), 1));
    }
    EXPECT_EQ(names.size(), 6u);
}

TEST(LongAccountTest, TheShortestLimitStillTakesTheLastNumber) {
    const std::size_t limit = shortestArchiveNameLimit("certificate", 10000);
    const std::string name = archiveFileName("certificate", std::u16string(500, u'8'),
                                             printedAt(2026, 1, 5, 7, 8, 9), 10000, limit);
    EXPECT_EQ(name, "certificate-2a6212980a011bf0-20260105-070809-10000.pdf");
    EXPECT_EQ(name.size(), limit);
}

}  // namespace
}  // namespace zedi
