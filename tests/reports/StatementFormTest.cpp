// The statement's labels: where they print, what the customer record puts on them, and what
// page 2 and a second rendering show.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "GbkEncoding.h"
#include "StatementJob.h"
#include "driver/Text.h"
#include "tests/support/RecordedItems.h"

namespace {

using statement_test::fixture;
using statement_test::kDetailOffsetPx;
using statement_test::leftMm;
using statement_test::readBytes;
using statement_test::sampleFile;
using statement_test::StatementJob;
using statement_test::topMm;
using zedi::TfrmZediRararJJJYDZD;
namespace layout = zedi::jjjydzd;

const std::vector<std::string> kMailingBlock = {"qrlblPostCode", "qrlblAddress", "qrlblAddressEx",
                                                "qrlblReceiver", "qrlblReceiverEx"};

std::vector<rk::TextItem> itemsOf(const rk::RecordingSink& sink, int page,
                                  const std::string& name) {
    std::vector<rk::TextItem> found;
    for (const rk::TextItem& item : rktest::itemsOnPage(sink, page)) {
        if (item.labelName == name) {
            found.push_back(item);
        }
    }
    return found;
}

std::string textOf(const rk::RecordingSink& sink, int page, const std::string& name) {
    std::string text;
    for (const rk::TextItem& item : itemsOf(sink, page, name)) {
        text += zedi::toUtf8(item.text);
    }
    return text;
}

// ---- positions

struct Placement {
    const char* label;
    int page;
    int leftPx;
    int topPx;  // from the top margin: the detail band starts 216 pixels lower
};

void PrintTo(const Placement& p, std::ostream* os) {
    *os << p.label << " on page " << p.page;
}

class StatementPlacement : public testing::TestWithParam<Placement> {};

TEST_P(StatementPlacement, BoxAtDesignedPositionFromTheMargins) {
    const Placement& p = GetParam();
    StatementJob job(readBytes(sampleFile()));
    const rk::RecordingSink sink = job.render();
    const auto items = itemsOf(sink, p.page, p.label);
    ASSERT_FALSE(items.empty()) << p.label << " on page " << p.page;
    EXPECT_NEAR(items[0].boxLeftMm, leftMm(p.leftPx), 1e-6);
    EXPECT_NEAR(items[0].boxTopMm, topMm(p.topPx), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Sample, StatementPlacement,
    testing::Values(Placement{"qrlblPostCode", 1, 74, 112}, Placement{"qrlblAddress", 1, 74, 142},
                    Placement{"qrlblAddressEx", 1, 74, 162}, Placement{"qrlblReceiver", 1, 74, 182},
                    Placement{"qrlblCustName", 1, 496, kDetailOffsetPx + 92},
                    Placement{"qrlblFundAcco", 3, 496, kDetailOffsetPx + 124},
                    Placement{"qrlblEndDate", 2, 536, kDetailOffsetPx + 173},
                    Placement{"qrlblBeginEndDate", 3, 578, kDetailOffsetPx + 418},
                    Placement{"qrlblUpper1_1", 1, 17, kDetailOffsetPx + 229},
                    Placement{"qrlblUpper2_6", 2, 634, kDetailOffsetPx + 254},
                    Placement{"qrlblLower1_1", 3, 10, kDetailOffsetPx + 475},
                    Placement{"qrlblLower12_8", 2, 640, kDetailOffsetPx + 750}));

TEST(StatementCells, RightAndCentreAlignedInTheirBoxes) {
    StatementJob job(readBytes(sampleFile()));
    const rk::RecordingSink sink = job.render();
    // Upper row 1: shares (right, 224 + 110), fund name (centre, 94 + 130/2).
    const auto shares = itemsOf(sink, 1, "qrlblUpper1_3");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_NEAR(shares[0].textLeftMm + shares[0].textWidthMm, leftMm(224 + 110), 1e-6);
    EXPECT_LT(shares[0].textWidthMm, shares[0].boxWidthMm);
    const auto fund = itemsOf(sink, 1, "qrlblUpper1_2");
    ASSERT_EQ(fund.size(), 1u);
    EXPECT_NEAR(fund[0].textLeftMm + fund[0].textWidthMm / 2, leftMm(94 + 65), 1e-6);
    EXPECT_GT(fund[0].textLeftMm, fund[0].boxLeftMm);
    EXPECT_DOUBLE_EQ(fund[0].font.pointSize, 8.0);
    EXPECT_EQ(fund[0].font.family, u"新宋体");
}

TEST(StatementCells, ValueTooWideForItsCellIsCut) {
    // 130 pixels hold 12 characters of 8 pt; the rest of the value does not print.
    const std::string bytes =
        zedi::encodeGbk(zedi::fromUtf8("1\r\n0\r\n20260101\r\n20261130\r\n"
                                       "\"2\",\"20261130\",\"中华人民共和国开放式基金对账单测试超长"
                                       "名称\",\"x\"\r\n"));
    StatementJob job(bytes);
    const rk::RecordingSink sink = job.render();
    EXPECT_EQ(textOf(sink, 1, "qrlblUpper1_2"), "中华人民共和国开放式基金");
}

// ---- the customer record and the mailing block

struct CustomerCase {
    const char* file;
    const char* postCode;
    const char* custName;
    const char* custNameEx;  // empty: hidden
    const char* fundAcco;
    int receiverTopPx;  // 162 under a one-line address, else 182
    bool addressExPrints;
    bool receiverExPrints;  // a receiver of two lines
};

void PrintTo(const CustomerCase& c, std::ostream* os) {
    *os << c.file;
}

class StatementCustomer : public testing::TestWithParam<CustomerCase> {};

TEST_P(StatementCustomer, MailingBlockOnPageOneOnlyNameAndAccountOnEveryPage) {
    const CustomerCase& c = GetParam();
    StatementJob job(readBytes(c.file));
    const rk::RecordingSink sink = job.render();
    ASSERT_GE(sink.pageCount(), 2);

    EXPECT_EQ(textOf(sink, 1, "qrlblPostCode"), c.postCode);
    EXPECT_EQ(itemsOf(sink, 1, "qrlblAddressEx").empty(), !c.addressExPrints);
    const auto receiver = itemsOf(sink, 1, "qrlblReceiver");
    ASSERT_EQ(receiver.size(), 1u);
    EXPECT_NEAR(receiver[0].boxTopMm, topMm(c.receiverTopPx), 1e-6);
    const auto receiverEx = itemsOf(sink, 1, "qrlblReceiverEx");
    ASSERT_EQ(receiverEx.size(), c.receiverExPrints ? 1u : 0u);
    if (c.receiverExPrints) {
        EXPECT_NEAR(receiverEx[0].boxTopMm, topMm(c.receiverTopPx + 20), 1e-6);
    }

    for (int page = 1; page <= sink.pageCount(); ++page) {
        if (page > 1) {
            for (const std::string& label : kMailingBlock) {
                EXPECT_TRUE(itemsOf(sink, page, label).empty()) << label << " on page " << page;
            }
        }
        EXPECT_EQ(textOf(sink, page, "qrlblCustName"), c.custName) << "page " << page;
        EXPECT_EQ(textOf(sink, page, "qrlblCustNameEx"), c.custNameEx) << "page " << page;
        EXPECT_EQ(textOf(sink, page, "qrlblFundAcco"), c.fundAcco) << "page " << page;
        EXPECT_EQ(textOf(sink, page, "qrlblEndDate"), "2026-11-30");
        EXPECT_EQ(textOf(sink, page, "qrlblBeginEndDate"), "2026-01-01 至 2026-11-30");
        EXPECT_TRUE(itemsOf(sink, page, "QRSysData1").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, StatementCustomer,
    testing::Values(CustomerCase{EXAMPLES_DIR "/statement.dat", "310012", "李明远", "",
                                 "6802 0013 5579 1024", 182, true, false},
                    CustomerCase{TEST_DATA_DIR "/statement/upper_overflow.dat", "200120", "王芳",
                                 "", "FA0000000001", 162, false, true},
                    // 16 characters: the 204-pixel box holds 15 on a line.
                    CustomerCase{TEST_DATA_DIR "/statement/lower_three_pages.dat", "200120",
                                 "欧阳上官司马诸葛端木皇甫慕容长", "孙", "FA0000000001", 162, false,
                                 true}));

TEST(StatementRenderings, SecondRenderingAsFromThePreviewPrintsTheSamePages) {
    StatementJob job(readBytes(sampleFile()));
    const rk::RecordingSink first = job.render();
    const rk::RecordingSink second = job.render();
    ASSERT_EQ(first.pageCount(), 3);
    ASSERT_EQ(second.pageCount(), first.pageCount());
    ASSERT_EQ(second.items().size(), first.items().size());
    for (std::size_t i = 0; i < first.items().size(); ++i) {
        const rk::TextItem& a = first.items()[i];
        const rk::TextItem& b = second.items()[i];
        EXPECT_EQ(std::tie(a.page, a.labelName, a.text, a.boxLeftMm, a.boxTopMm, a.boxWidthMm),
                  std::tie(b.page, b.labelName, b.text, b.boxLeftMm, b.boxTopMm, b.boxWidthMm))
            << "item " << i << " (" << a.labelName << ")";
    }
    EXPECT_EQ(textOf(second, 1, "qrlblPostCode"), "310012");
}

TEST(StatementCustomer, WithoutCustomerRecordTheLabelsKeepTheirInitialCaptions) {
    StatementJob job(readBytes(fixture("no_customer.dat")));
    const rk::RecordingSink sink = job.render();
    EXPECT_EQ(textOf(sink, 1, "qrlblPostCode"), "邮政编码");
    EXPECT_EQ(textOf(sink, 1, "qrlblAddress"), "通讯地址");
    EXPECT_EQ(textOf(sink, 1, "qrlblReceiver"), "广东省深圳市福田区深南大道一号金融中心大厦");
    EXPECT_EQ(textOf(sink, 1, "qrlblCustName"), "客户名称");
    EXPECT_EQ(textOf(sink, 1, "qrlblFundAcco"), "基金账号");
    EXPECT_EQ(textOf(sink, 1, "qrlblBeginEndDate"), "1234-56-78 至 2226-12-31");
}

// ---- cells and dates

// The statement's detail band, where the cells are made.
rk::Band& detailBand(TfrmZediRararJJJYDZD& report) {
    return *report.findBand("QRBand1");
}

TEST(StatementCells, MadeRowByRowOnTheDetailBandAndFreedAgain) {
    zedi::WrapBoxes boxes;
    TfrmZediRararJJJYDZD report(boxes);
    const std::size_t designed = detailBand(report).labels().size();
    report.CreateUpperCells();
    report.CreateLowerCells();
    const auto& labels = detailBand(report).labels();
    ASSERT_EQ(labels.size(), designed + 36 + 96);
    EXPECT_EQ(labels[designed]->name, "qrlblUpper1_1");
    EXPECT_EQ(labels[designed + 1]->name, "qrlblUpper1_2");
    EXPECT_EQ(labels[designed + 6]->name, "qrlblUpper2_1");
    EXPECT_EQ(labels[designed + 36]->name, "qrlblLower1_1");
    EXPECT_EQ(labels.back()->name, "qrlblLower12_8");
    const rk::Label& cell = *report.FLowerCells[11][7];
    EXPECT_FALSE(cell.autoSize);
    EXPECT_TRUE(cell.caption.empty());
    EXPECT_DOUBLE_EQ(cell.height, 0);  // one line

    report.FreeUpperCells();
    report.FreeLowerCells();
    EXPECT_EQ(detailBand(report).labels().size(), designed);
    EXPECT_EQ(report.FUpperCells[0][0], nullptr);
    EXPECT_EQ(report.FLowerCells[11][7], nullptr);
}

struct DateCase {
    const char* text;
    const char* formatted;
};

void PrintTo(const DateCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class StatementPeriodDate : public testing::TestWithParam<DateCase> {};

TEST_P(StatementPeriodDate, Formats) {
    EXPECT_EQ(zedi::toUtf8(TfrmZediRararJJJYDZD::FormatPeriodDate(zedi::fromUtf8(GetParam().text))),
              GetParam().formatted);
}

INSTANTIATE_TEST_SUITE_P(Texts, StatementPeriodDate,
                         testing::Values(DateCase{"20261231", "2026-12-31"},
                                         DateCase{"2026123", "2026-12-3"},
                                         DateCase{"202612", "2026-12-"}, DateCase{"20", "20--"},
                                         DateCase{"", "--"}, DateCase{" 2026123", " 202-61-23"},
                                         DateCase{"20261231XY", "2026-12-31"}));

}  // namespace
