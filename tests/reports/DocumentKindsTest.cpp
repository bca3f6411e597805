// The table of document kinds: every kind found by its name, its code and its enum, the names
// an archive copy records read back to the same kind, and the fund account each kind files
// under.
#include "reports/DocumentKinds.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "driver/DataLines.h"
#include "driver/WrapBox.h"
#include "office/Settings.h"
#include "reportkit/core/Report.h"

namespace zedi {
namespace {

// The kind of the form called by its code ("JJZHQRS", "JJJYDZD"); none for any other code.
const DocumentKind* documentKindCoded(std::string_view code) {
    for (const DocumentKind& kind : documentKinds()) {
        if (kind.code == code) {
            return &kind;
        }
    }
    return nullptr;
}

TEST(DocumentKindsTest, EveryKindIsFoundByItsNameCodeAndEnum) {
    ASSERT_EQ(documentKinds().size(), 2u);
    std::set<std::string_view> names;
    std::set<std::string_view> codes;
    for (const DocumentKind& kind : documentKinds()) {
        EXPECT_EQ(&documentKind(kind.kind), &kind);
        EXPECT_EQ(documentKindNamed(kind.name), &kind);
        EXPECT_EQ(documentKindCoded(kind.code), &kind);
        names.insert(kind.name);
        codes.insert(kind.code);
    }
    EXPECT_EQ(names.size(), documentKinds().size());
    EXPECT_EQ(codes.size(), documentKinds().size());
    EXPECT_EQ(documentKind(ReportKind::Certificate).name, "certificate");
    EXPECT_EQ(documentKind(ReportKind::Statement).name, "statement");
    EXPECT_EQ(documentKind(ReportKind::Certificate).code, "JJZHQRS");
    EXPECT_EQ(documentKind(ReportKind::Statement).code, "JJJYDZD");
}

TEST(DocumentKindsTest, TheKindAnArchiveCopyRecordsReadsBackToTheSameKind) {
    for (const DocumentKind& kind : documentKinds()) {
        const std::string recorded(kind.name);
        const DocumentKind* read = documentKindNamed(recorded);
        ASSERT_NE(read, nullptr) << recorded;
        EXPECT_EQ(read->kind, kind.kind);
    }
    EXPECT_EQ(longestKindName(), "certificate");
}

TEST(DocumentKindsTest, AnyOtherNameOrCodeIsNoKind) {
    for (const char* unknown :
         {"", "Certificate", "STATEMENT", "certificate ", "receipt", "1", "JJZHQRS2", "jjjydzd"}) {
        EXPECT_EQ(documentKindNamed(unknown), nullptr) << unknown;
        EXPECT_EQ(documentKindCoded(unknown), nullptr) << unknown;
    }
}

TEST(DocumentKindsTest, EveryKindHasItsGroupInTheSettingsFile) {
    const Settings settings =
        parseSettings("[certificate]\nprinter=C\n[statement]\nprinter=S\n", "kinds.conf");
    EXPECT_EQ(settings.documentGroup(documentKind(ReportKind::Certificate).name)->printer, "C");
    EXPECT_EQ(settings.documentGroup(documentKind(ReportKind::Statement).name)->printer, "S");
}

TEST(DocumentKindsTest, TheFactoryMakesTheFormOfItsKindWithItsTitle) {
    const DataLines lines = DataLines::fromBytes("1\r\n0\r\n20240101\r\n20241231\r\n");
    WrapBoxes wrapBoxes;
    for (const DocumentKind& kind : documentKinds()) {
        const std::unique_ptr<rk::Report> form =
            kind.makeForm(FormSource{lines, wrapBoxes, u',', u'"'});
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->title, kind.title);
        kind.freeOutputCells(*form);
    }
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

// ---- A customer record with fewer fields than its form reads.

struct CutOffCase {
    const char* name;
    ReportKind kind;
    std::string records;  // the lines after the control lines
    std::optional<CutOffRecord> expected;
    friend void PrintTo(const CutOffCase& c, std::ostream* os) { *os << c.name; }
};

class CutOffRecordTest : public testing::TestWithParam<CutOffCase> {};

TEST_P(CutOffRecordTest, TheFirstRecordTheFormReadsShortIsFound) {
    const CutOffCase& c = GetParam();
    const std::optional<CutOffRecord> found = firstCutOffRecord(
        linesOf("0\r\n0\r\n20240101\r\n20241231\r\n" + c.records), c.kind, u',', u'"');
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (found) {
        EXPECT_EQ(found->line, c.expected->line);
        EXPECT_EQ(found->fields, c.expected->fields);
        EXPECT_EQ(found->fieldsRead, c.expected->fieldsRead);
    }
}

const int kCertificateReads = documentKind(ReportKind::Certificate).highestFieldRead;
const int kStatementReads = documentKind(ReportKind::Statement).highestFieldRead;

INSTANTIATE_TEST_SUITE_P(
    Records, CutOffRecordTest,
    testing::Values(
        CutOffCase{"Whole", ReportKind::Certificate, customerRecord(0, "", 43) + "\r\n",
                   std::nullopt},
        // The last field of a line is never delivered: one more than the form reads is whole.
        CutOffCase{"JustWhole", ReportKind::Certificate,
                   customerRecord(0, "", kCertificateReads + 1) + "\r\n", std::nullopt},
        CutOffCase{"OneShort", ReportKind::Certificate,
                   customerRecord(0, "", kCertificateReads) + "\r\n",
                   CutOffRecord{5, kCertificateReads - 1, kCertificateReads}},
        // Every customer record prints on the certificate; other kinds of record are not read.
        CutOffCase{"ALaterRecord", ReportKind::Certificate,
                   "\"2\",\"x\"\r\n" + customerRecord(0, "", 43) + "\r\n" +
                       customerRecord(0, "", 8) + "\r\n",
                   CutOffRecord{7, 7, kCertificateReads}},
        // The statement reads its first customer record only.
        CutOffCase{"StatementFirstRecord", ReportKind::Statement,
                   customerRecord(0, "", 20) + "\r\n", CutOffRecord{5, 19, kStatementReads}},
        CutOffCase{"StatementLaterRecord", ReportKind::Statement,
                   customerRecord(0, "", 43) + "\r\n" + customerRecord(0, "", 8) + "\r\n",
                   std::nullopt},
        CutOffCase{"NoRecord", ReportKind::Certificate, "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zedi
