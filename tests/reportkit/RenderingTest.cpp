// One rendering of a small banded report: event order, paging, page numbers, cancelling.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "reportkit/core/FixedPitchMeasurer.h"
#include "reportkit/core/RecordingSink.h"
#include "reportkit/core/Renderer.h"
#include "tests/support/RecordedItems.h"

namespace rk {
namespace {

using Log = std::vector<std::string>;
constexpr double kMm = 1e-9;

// Records pages and items in the shared log.
class LoggingSink : public RecordingSink {
public:
    explicit LoggingSink(Log& log) : log_(log) {}
    void beginPage(int pageNumber) override {
        log_.push_back("begin " + std::to_string(pageNumber));
        RecordingSink::beginPage(pageNumber);
    }
    void drawText(const TextItem& item) override {
        log_.push_back("draw " + item.labelName);
        RecordingSink::drawText(item);
    }
    void endPage() override {
        log_.push_back("end");
        RecordingSink::endPage();
    }

private:
    Log& log_;
};

// A report that answers need-data yes `records` times and logs every event it gets.
class LoggingReport : public Report {
public:
    LoggingReport(Log& log, int records, bool withNeedData = true)
        : log_(log), records_(records), withNeedData_(withNeedData) {}

    // A band of the given height in mm with one auto-size label "<name>Text" at its top left.
    Band& band(const std::string& name, BandKind kind, double heightMm) {
        Band& b = addBand(name, kind);
        b.height = heightMm * 10;
        Label label;
        label.name = name + "Text";
        label.caption = u"x";
        b.addLabel(label);
        return b;
    }

    void beforePrint(bool& printReport) override {
        log_.push_back("beforePrint");
        printReport = printReport_;
        answered_ = 0;
    }
    bool hasNeedData() const override { return withNeedData_; }
    void needData(bool& moreData) override {
        moreData = answered_++ < records_;
        log_.push_back(moreData ? "needData yes" : "needData no");
    }
    void bandBeforePrint(Band& band, const PageInfo& page, bool& printBand) override {
        log_.push_back("before " + band.name() + " " + std::to_string(page.pageNumber));
        pages.push_back(page);
        if (onBand) {
            onBand(band);
        }
        printBand = !skipped.contains(band.name());
    }

    bool printReport_ = true;
    std::set<std::string> skipped;
    std::vector<PageInfo> pages;
    std::function<void(Band&)> onBand;

private:
    Log& log_;
    int records_;
    bool withNeedData_;
    int answered_ = 0;
};

std::vector<double> topsOf(const RecordingSink& sink, const std::string& label) {
    std::vector<double> tops;
    for (const TextItem& item : rktest::itemsOf(sink, label)) {
        tops.push_back(item.lineTopMm);
    }
    return tops;
}

std::vector<int> pagesOf(const RecordingSink& sink, const std::string& label) {
    std::vector<int> pages;
    for (const TextItem& item : rktest::itemsOf(sink, label)) {
        pages.push_back(item.page);
    }
    return pages;
}

struct EventCase {
    const char* what;
    int records;
    Log events;
};

class EventOrder : public testing::TestWithParam<EventCase> {};

TEST_P(EventOrder, PagesBeginWhenTheirFirstBandPrints) {
    Log log;
    LoggingReport report(log, GetParam().records);
    report.band("header", BandKind::PageHeader, 50);
    report.band("detail", BandKind::Detail, 200).forceNewPage = true;
    LoggingSink sink(log);

    const RenderResult result = Renderer::render(report, sink, FixedPitchMeasurer());

    EXPECT_EQ(log, GetParam().events);
    EXPECT_EQ(result.pages, GetParam().records);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(sink.pageCount(), result.pages);
    EXPECT_EQ(sink.endedPageCount(), result.pages);
}

INSTANTIATE_TEST_SUITE_P(
    Statement, EventOrder,
    testing::Values(
        EventCase{"FirstAnswerNoPrintsNothing", 0, {"beforePrint", "needData no"}},
        // A page reaches the sink once it is finished: when the next one begins, or at the end.
        EventCase{"OnePage",
                  1,
                  {"beforePrint", "needData yes", "before header 1", "before detail 1",
                   "needData no", "begin 1", "draw headerText", "draw detailText", "end"}},
        EventCase{"TwoPages",
                  2,
                  {"beforePrint", "needData yes", "before header 1", "before detail 1",
                   "needData yes", "begin 1", "draw headerText", "draw detailText", "end",
                   "before header 2", "before detail 2", "needData no", "begin 2",
                   "draw headerText", "draw detailText", "end"}}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.what); });

struct PagingCase {
    const char* what;
    int records;
    bool forceNewPage;
    double headerMm;
    double detailMm;
    std::vector<int> detailPages;
    std::vector<double> detailTopsMm;  // the top margin is 10 mm
};

class Paging : public testing::TestWithParam<PagingCase> {};

TEST_P(Paging, DetailBandsGoBelowEachOtherUntilThePageIsFull) {
    const PagingCase& c = GetParam();
    Log log;
    LoggingReport report(log, c.records);
    report.band("header", BandKind::PageHeader, c.headerMm);
    report.band("detail", BandKind::Detail, c.detailMm).forceNewPage = c.forceNewPage;
    LoggingSink sink(log);

    const RenderResult result = Renderer::render(report, sink, FixedPitchMeasurer());

    const int pages = c.detailPages.empty() ? 0 : c.detailPages.back();
    EXPECT_EQ(result.pages, pages);
    EXPECT_EQ(sink.endedPageCount(), pages);
    EXPECT_EQ(pagesOf(sink, "detailText"), c.detailPages);
    const std::vector<double> tops = topsOf(sink, "detailText");
    ASSERT_EQ(tops.size(), c.detailTopsMm.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        EXPECT_NEAR(tops[i], c.detailTopsMm[i], kMm) << i;
    }
    // Every page has its header at the top margin.
    EXPECT_EQ(topsOf(sink, "headerText"), std::vector<double>(pages, 10.0));
}

INSTANTIATE_TEST_SUITE_P(
    Bands, Paging,
    testing::Values(
        PagingCase{"ForceNewPageOnePerPage", 3, true, 50, 20, {1, 2, 3}, {60, 60, 60}},
        PagingCase{"StackedWhileTheyFit", 3, false, 50, 50, {1, 1, 1}, {60, 110, 160}},
        PagingCase{"NextPageWhenNoRoomLeft", 3, false, 50, 100, {1, 1, 2}, {60, 160, 60}},
        PagingCase{"EndingOnTheBottomMarginFits", 2, false, 77, 100, {1, 1}, {87, 187}},
        // Header and detail together 0.28 mm taller than the space between the margins.
        PagingCase{
            "TooTallPrintsInFullWhereItStarts", 2, false, 57.15, 220.13, {1, 2}, {67.15, 67.15}},
        PagingCase{"TooTallWithForceNewPage", 2, true, 57.15, 220.13, {1, 2}, {67.15, 67.15}},
        PagingCase{"NoRecordsNoPages", 0, true, 50, 20, {}, {}}),
    [](const testing::TestParamInfo<PagingCase>& info) { return std::string(info.param.what); });

TEST(TitleBand, PrintsOncePerRenderingEvenWithoutData) {
    Log log;
    LoggingReport report(log, 0, false);
    Band& title = report.band("title", BandKind::Title, 277.28);
    Label bottom;
    bottom.name = "bottom";
    bottom.caption = u"底";
    bottom.top = 2770;  // below the bottom margin: a band is never cut
    title.addLabel(bottom);
    LoggingSink sink(log);

    EXPECT_EQ(Renderer::render(report, sink, FixedPitchMeasurer()).pages, 1);
    EXPECT_EQ(log, (Log{"beforePrint", "before title 1", "begin 1", "draw titleText", "draw bottom",
                        "end"}));
    EXPECT_EQ(topsOf(sink, "bottom"), std::vector<double>{287});
}

TEST(TitleBand, PrintsBelowThePageHeaderOfTheFirstPageOnly) {
    Log log;
    LoggingReport report(log, 2);
    report.band("header", BandKind::PageHeader, 30);
    report.band("title", BandKind::Title, 40);
    report.band("detail", BandKind::Detail, 20).forceNewPage = true;
    LoggingSink sink(log);

    EXPECT_EQ(Renderer::render(report, sink, FixedPitchMeasurer()).pages, 2);
    EXPECT_EQ(topsOf(sink, "titleText"), std::vector<double>{40});
    EXPECT_EQ(topsOf(sink, "detailText"), (std::vector<double>{80, 40}));
}

TEST(DetailBand, WithoutNeedDataPrintsOnce) {
    Log log;
    LoggingReport report(log, 5, false);
    report.band("header", BandKind::PageHeader, 30);
    report.band("detail", BandKind::Detail, 20).forceNewPage = true;
    LoggingSink sink(log);

    EXPECT_EQ(Renderer::render(report, sink, FixedPitchMeasurer()).pages, 1);
    EXPECT_EQ(topsOf(sink, "detailText"), std::vector<double>{40});
}

TEST(Events, ClearedPrintReportPrintsNothing) {
    Log log;
    LoggingReport report(log, 3);
    report.printReport_ = false;
    report.band("detail", BandKind::Detail, 20);
    LoggingSink sink(log);

    EXPECT_EQ(Renderer::render(report, sink, FixedPitchMeasurer()).pages, 0);
    EXPECT_EQ(log, Log{"beforePrint"});
}

TEST(Events, SkippedBandTakesNoSpace) {
    Log log;
    LoggingReport report(log, 1);
    report.skipped = {"header"};
    report.band("header", BandKind::PageHeader, 30);
    report.band("detail", BandKind::Detail, 20);
    LoggingSink sink(log);

    EXPECT_EQ(Renderer::render(report, sink, FixedPitchMeasurer()).pages, 1);
    EXPECT_TRUE(rktest::itemsOf(sink, "headerText").empty());
    EXPECT_EQ(topsOf(sink, "detailText"), std::vector<double>{10});
}

TEST(PageNumberField, ReadsPlaceholderUntilItHasPrintedThenThePageNumber) {
    Log log;
    LoggingReport report(log, 2);
    Band& header = report.band("header", BandKind::PageHeader, 30);
    Label& marker = header.addLabel({});
    marker.name = "marker";
    marker.caption = kPageNumberPlaceholder;
    marker.isPageNumber = true;
    marker.autoSize = false;  // width 0: never shows
    Label& shown = header.addLabel({});
    shown.name = "shown";
    shown.caption = kPageNumberPlaceholder;
    shown.isPageNumber = true;
    report.band("detail", BandKind::Detail, 20).forceNewPage = true;

    std::vector<std::u16string> seen;
    report.onBand = [&](Band& band) {
        if (band.name() == "header") {
            seen.push_back(marker.caption);
        }
    };

    for (int rendering = 1; rendering <= 2; ++rendering) {
        SCOPED_TRACE(rendering);
        report.pages.clear();
        LoggingSink sink(log);
        EXPECT_EQ(Renderer::render(report, sink, FixedPitchMeasurer()).pages, 2);
        EXPECT_EQ(report.renderings(), rendering);
        ASSERT_EQ(report.pages.size(), 4u);
        for (std::size_t i = 0; i < report.pages.size(); ++i) {
            EXPECT_EQ(report.pages[i].pageNumber, static_cast<int>(i / 2 + 1));
            EXPECT_EQ(report.pages[i].renderingNumber, rendering);
        }
        EXPECT_TRUE(rktest::itemsOf(sink, "marker").empty());
        ASSERT_EQ(rktest::itemsOf(sink, "shown").size(), 2u);
        EXPECT_EQ(rktest::itemsOf(sink, "shown")[0].text, u"1");
        EXPECT_EQ(rktest::itemsOf(sink, "shown")[1].text, u"2");
    }
    // The second rendering starts with what the first one left in the field.
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"(Page#)", u"1", u"2", u"1"}));
    EXPECT_EQ(marker.caption, u"2");
}

// Cancel arrives once the report has seen the given event (never for ""; from the start for
// "start").
class CancellingSink : public RecordingSink {
public:
    CancellingSink(const Log& log, std::string cancelAfter)
        : log_(log), cancelAfter_(std::move(cancelAfter)) {}
    bool cancelled() const override {
        return cancelAfter_ == "start" ||
               std::find(log_.begin(), log_.end(), cancelAfter_) != log_.end();
    }

private:
    const Log& log_;
    std::string cancelAfter_;
};

struct CancelCase {
    const char* what;
    bool forceNewPage;
    std::string cancelAfter;
    int pages;  // whole pages sent
};

class Cancelling : public testing::TestWithParam<CancelCase> {};

TEST_P(Cancelling, StopsBeforeTheNextPageAndSendsOnlyWholePages) {
    const CancelCase& c = GetParam();
    Log log;
    LoggingReport report(log, 3);
    report.band("header", BandKind::PageHeader, 30);
    report.band("detail", BandKind::Detail, 20).forceNewPage = c.forceNewPage;
    CancellingSink sink(log, c.cancelAfter);

    const RenderResult result = Renderer::render(report, sink, FixedPitchMeasurer());

    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.pages, c.pages);
    EXPECT_EQ(sink.pageCount(), c.pages);
    EXPECT_EQ(sink.endedPageCount(), c.pages);
    // Every page sent holds its header and its detail: no sheet with the header's values alone.
    EXPECT_EQ(pagesOf(sink, "headerText"), pagesOf(sink, "detailText"));
    EXPECT_EQ(static_cast<int>(rktest::itemsOf(sink, "detailText").size()), c.pages);
}

INSTANTIATE_TEST_SUITE_P(
    Sink, Cancelling,
    testing::Values(CancelCase{"BeforeAnything", true, "start", 0},
                    CancelCase{"BetweenTheFirstHeaderAndItsDetail", true, "before header 1", 0},
                    CancelCase{"AfterTheFirstPage", true, "before detail 1", 1},
                    CancelCase{"BetweenTheSecondHeaderAndItsDetail", true, "before header 2", 1},
                    // Details that share a page: the page is not finished before they all are.
                    CancelCase{"WhileThePageStillFills", false, "before detail 1", 0}),
    [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.what); });

TEST(Positions, RunTimePixelsLandWhereDesignedTenthsWould) {
    Log log;
    LoggingReport report(log, 1);
    report.page.leftMarginMm = 7;
    report.band("header", BandKind::PageHeader, 57.15);
    Band& detail = report.band("detail", BandKind::Detail, 220.13);
    Label& moved = detail.addLabel({});
    moved.name = "moved";
    moved.caption = u"x";
    moved.setLeftPixels(62);
    moved.setTopPixels(162);
    Label& designed = detail.addLabel({});
    designed.name = "designed";
    designed.caption = u"x";
    designed.left = 164.0;  // 16.40 mm, as the form stores it
    designed.top = 428.6;
    LoggingSink sink(log);

    Renderer::render(report, sink, FixedPitchMeasurer());

    const TextItem movedItem = rktest::itemsOf(sink, "moved").at(0);
    EXPECT_NEAR(movedItem.boxTopMm, 10 + 57.15 + 162 * 25.4 / 96, kMm);
    EXPECT_NEAR(movedItem.boxLeftMm, 7 + 62 * 25.4 / 96, kMm);
    const TextItem designedItem = rktest::itemsOf(sink, "designed").at(0);
    EXPECT_NEAR(designedItem.boxTopMm, movedItem.boxTopMm, 0.01);
    EXPECT_NEAR(designedItem.boxLeftMm, movedItem.boxLeftMm, 0.01);
}

}  // namespace
}  // namespace rk
