// The certificate's labels as the renderer prints them: text, and place on the page.
#include <gtest/gtest.h>

#include <cmath>

#include "CertificateCases.h"
#include "driver/WrapBox.h"
#include "reportkit/core/FixedPitchMeasurer.h"
#include "reportkit/core/RecordingSink.h"
#include "reportkit/core/Renderer.h"
#include "reports/JJZHQRSLayout.h"
#include "reports/untZediRararJJZHQRS.h"

namespace certificate_test {
namespace {

// About 1.9 layout pixels, far less than the 20 pixels between the two raised receiver lines.
constexpr double kToleranceMm = 0.5;

struct Rendered {
    rk::RecordingSink sink;
    rk::RenderResult result;
};

// The report keeps a pointer, so lines must outlive every rendering made from it. The first record
// follows the four control lines of jobLines(), at index 4, and FLastLine is the index of the last
// line, not a count. Calling this again turns the same report to other data.
void point(zedi::TfrmZediRararJJZHQRS& report, const zedi::DataLines& lines) {
    report.FLines = &lines;
    report.FFirstLine = 4;
    report.FLastLine = static_cast<std::ptrdiff_t>(lines.count()) - 1;
}

// The printed text of every label, joined (a label that prints nothing is absent).
std::map<std::string, std::vector<rk::TextItem>> printedByLabel(const rk::RecordingSink& sink) {
    std::map<std::string, std::vector<rk::TextItem>> printed;
    for (const rk::TextItem& item : sink.items()) {
        if (!item.text.empty()) {
            printed[item.labelName].push_back(item);
        }
    }
    return printed;
}

// Each expected label is erased once it has matched, so whatever is left in the map at the end
// printed without being expected. The erase comes last because item refers into the map entry. A
// failed ASSERT returns from this function only, and skips the check for leftovers.
void expectPage(const rk::RecordingSink& sink, const std::vector<PrintedLabel>& expected) {
    auto printed = printedByLabel(sink);
    for (const PrintedLabel& label : expected) {
        SCOPED_TRACE(label.label);
        auto found = printed.find(label.label);
        ASSERT_NE(found, printed.end()) << "prints nothing";
        ASSERT_EQ(found->second.size(), 1u);
        const rk::TextItem& item = found->second.front();
        EXPECT_EQ(zedi::toUtf8(item.text), zedi::toUtf8(label.text));
        EXPECT_EQ(item.page, 1);
        EXPECT_NEAR(item.boxLeftMm, pageMmFromPixels(label.leftPx), kToleranceMm);
        EXPECT_NEAR(item.boxTopMm, pageMmFromPixels(label.topPx), kToleranceMm);
        printed.erase(found);
    }
    for (const auto& [name, items] : printed) {
        ADD_FAILURE() << name << " prints " << zedi::toUtf8(items.front().text)
                      << " where nothing should print";
    }
}

class CertificateFill : public ::testing::TestWithParam<CertificateCase> {};

TEST_P(CertificateFill, PrintsEachValueAtItsLabel) {
    const CertificateCase& c = GetParam();
    const zedi::DataLines lines = jobLines(c.records);
    zedi::WrapBoxes boxes;
    zedi::TfrmZediRararJJZHQRS report(boxes);
    point(report, lines);

    rk::RecordingSink sink;
    const rk::RenderResult result = rk::Renderer::render(report, sink, rk::FixedPitchMeasurer{});

    EXPECT_EQ(result.pages, 1);
    EXPECT_EQ(sink.pageCount(), 1);
    expectPage(sink, expectedPage(c.changes));
}

// Gives names such as Cases/CertificateFill.PrintsEachValueAtItsLabel/FullRecord.
INSTANTIATE_TEST_SUITE_P(Cases, CertificateFill, ::testing::ValuesIn(certificateCases()),
                         [](const auto& info) { return caseName(info.param); });

// Checks what the constructor alone sets up, with no data lines attached. Band and label sizes are
// in tenths of a millimetre, where one layout pixel is 254 / 96 = 2.6458: the band's 1899.7 by
// 2772.8 is 718 by 1048 pixels, and the post code label is 294 pixels wide.
TEST(CertificateForm, BuildsTheDesignedPage) {
    zedi::WrapBoxes boxes;
    zedi::TfrmZediRararJJZHQRS report(boxes);

    EXPECT_EQ(zedi::toUtf8(report.title), "开放式基金  基金账户凭证");
    EXPECT_DOUBLE_EQ(report.page.paperWidthMm, 210);
    EXPECT_DOUBLE_EQ(report.page.paperHeightMm, 297);
    EXPECT_DOUBLE_EQ(report.page.topMarginMm, 10);
    EXPECT_DOUBLE_EQ(report.page.leftMarginMm, 10);
    ASSERT_EQ(report.bands().size(), 1u);
    rk::Band& band = report.QRBand1();
    EXPECT_EQ(band.kind(), rk::BandKind::Title);
    EXPECT_NEAR(band.width, 1899.7, 0.1);
    EXPECT_NEAR(band.height, 2772.8, 0.1);

    const rk::Label* postCode = band.findLabel("qrlblPostCode");
    ASSERT_NE(postCode, nullptr);
    EXPECT_FALSE(postCode->autoSize);
    EXPECT_TRUE(postCode->font.bold);
    EXPECT_DOUBLE_EQ(postCode->font.pointSize, 18);
    EXPECT_NEAR(postCode->width, 294 * 2.6458, 0.1);
    EXPECT_EQ(band.labels().size(), zedi::jjzhqrs::labels().size());
}

// Preview, then print from it: the second rendering runs the fill again over the same lines and
// must print the same page, and it starts from the designed layout, not from the moved labels.
TEST(CertificateForm, EveryRenderingStartsFromTheDesignedLayout) {
    // This record disturbs the layout in two ways: the 10-character address raises the receiver,
    // and 20 Chinese characters are too wide for the 141-pixel ID label, so the number moves to
    // the two-line pair.
    const zedi::DataLines oneLineAddress =
        jobLines({customerRecord({{4, u"张伟"}, {5, cjk(10)}, {14, cjk(20)}})});
    zedi::WrapBoxes boxes;
    zedi::TfrmZediRararJJZHQRS report(boxes);
    point(report, oneLineAddress);

    rk::RecordingSink first;
    rk::RecordingSink second;
    rk::Renderer::render(report, first, rk::FixedPitchMeasurer{});
    rk::Renderer::render(report, second, rk::FixedPitchMeasurer{});
    // Has to be an ASSERT, as the loop indexes both sinks by the first one's size.
    ASSERT_EQ(first.items().size(), second.items().size());
    for (std::size_t i = 0; i < first.items().size(); ++i) {
        EXPECT_EQ(first.items()[i].labelName, second.items()[i].labelName);
        EXPECT_EQ(first.items()[i].text, second.items()[i].text);
        EXPECT_DOUBLE_EQ(first.items()[i].boxTopMm, second.items()[i].boxTopMm);
    }

    // A record without an address: the receiver is back at its designed place, and the labels
    // the first rendering hid show their captions again.
    const zedi::DataLines noAddress = jobLines({customerRecord({{4, u"李娜"}}, 5)});
    // With fieldCount 5 the address is the last field and is never delivered, unlike the case with
    // an empty address, which raises the receiver. Fields 1 to 4 arrive, so only the receiver
    // labels differ from the captions; the receiver's entry has no topPx and therefore demands the
    // designed top.
    point(report, noAddress);
    rk::RecordingSink third;
    rk::Renderer::render(report, third, rk::FixedPitchMeasurer{});
    expectPage(third, expectedPage({{"qrlblReceiver", u"李娜"}, {"qrlblReceiverEx", u""}}));
}

}  // namespace
}  // namespace certificate_test
