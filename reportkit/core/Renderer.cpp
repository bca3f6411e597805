#include "reportkit/core/Renderer.h"

#include <string>
#include <utility>
#include <vector>

#include "reportkit/core/LabelText.h"

namespace rk {

namespace {

std::u16string decimal(int number) {
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

// One pass over the report: pages begin only when a band is about to print on them. A page goes
// to the sink only once it is finished (the next page begins, or the report ends): a cancel
// stops the rendering before the next page begins, and a page it interrupts is never sent, so
// every sheet that comes out is whole.
class Rendering {
public:
    Rendering(Report& report, PageSink& sink, const TextMeasurer& measurer)
        : report_(report), sink_(sink), measurer_(measurer) {}

    RenderResult run() {
        bool printReport = true;
        report_.beforePrint(printReport);
        if (!printReport) {
            return {};
        }
        if (report_.hasNeedData()) {
            for (;;) {
                bool moreData = false;
                report_.needData(moreData);
                if (!moreData || !printRecord()) {
                    break;
                }
            }
        } else {
            // Printed even when empty: one pass over title and detail bands.
            printRecord();
        }
        // A page the cancel came into is not finished: it is dropped, not sent.
        if (pageOpen_ && !cancelled_) {
            sendPage();
        }
        return {pagesSent_, cancelled_};
    }

private:
    void sendPage() {
        sink_.beginPage(pageNumber_);
        for (const TextItem& item : pageItems_) {
            sink_.drawText(item);
        }
        for (const LineItem& line : pageLines_) {
            sink_.drawLine(line);
        }
        sink_.endPage();
        pageItems_.clear();
        pageLines_.clear();
        pageOpen_ = false;
        ++pagesSent_;
    }

    bool stopped() {
        if (!cancelled_ && sink_.cancelled()) {
            cancelled_ = true;
        }
        return cancelled_;
    }

    // The bands of one need-data answer: the title bands before the first, then the details.
    bool printRecord() {
        if (!pageOpen_ && !startPage()) {
            return false;
        }
        if (!titlesDone_) {
            titlesDone_ = true;
            for (Band* band : bandsOf(BandKind::Title)) {
                if (!printBodyBand(*band, false)) {
                    return false;
                }
            }
        }
        for (Band* band : bandsOf(BandKind::Detail)) {
            const bool forceNewPage = band->forceNewPage && detailsSeen_ > 0;
            ++detailsSeen_;
            if (!printBodyBand(*band, forceNewPage)) {
                return false;
            }
        }
        return true;
    }

    // The page that is open is finished here, cancel or not; the next one begins unless a
    // cancel came.
    bool startPage() {
        if (pageOpen_) {
            sendPage();
        }
        if (stopped()) {
            return false;
        }
        ++pageNumber_;
        pageOpen_ = true;
        pageHasBody_ = false;
        y_ = report_.page.topMarginMm;
        for (Band* band : bandsOf(BandKind::PageHeader)) {
            if (!printBand(*band)) {
                return false;
            }
        }
        return true;
    }

    // A title or detail band: on a new page when forced, or when it does not fit below what
    // this page already holds. A band too tall for any page prints in full where it starts.
    bool printBodyBand(Band& band, bool forceNewPage) {
        const double bottom = report_.page.paperHeightMm - report_.page.bottomMarginMm;
        const bool fits = y_ + tenthsMmToMm(band.height) <= bottom + kFitToleranceMm;
        if ((forceNewPage || (!fits && pageHasBody_)) && !startPage()) {
            return false;
        }
        if (!printBand(band)) {
            return false;
        }
        pageHasBody_ = true;
        return true;
    }

    bool printBand(Band& band) {
        if (stopped()) {
            return false;
        }
        bool printIt = true;
        report_.bandBeforePrint(band, PageInfo{pageNumber_, report_.renderings()}, printIt);
        if (!printIt) {
            return true;
        }
        const double left = report_.page.leftMarginMm;
        for (const auto& label : band.labels()) {
            if (label->isPageNumber) {
                label->caption = decimal(pageNumber_);
            }
            for (TextItem& item : layoutLabel(*label, left, y_, fontOf(*label, band), measurer_)) {
                item.page = pageNumber_;
                pageItems_.push_back(std::move(item));
            }
        }
        for (const Rule& rule : band.rules) {
            pageLines_.push_back(LineItem{pageNumber_, left + rule.x1Mm, y_ + rule.y1Mm,
                                          left + rule.x2Mm, y_ + rule.y2Mm, rule.widthMm});
        }
        y_ += tenthsMmToMm(band.height);
        return true;
    }

    // A label without a face of its own prints in its band's face, else in the report's.
    FontSpec fontOf(const Label& label, const Band& band) const {
        FontSpec font = label.font;
        if (font.family.empty()) {
            font.family = band.font.family.empty() ? report_.font.family : band.font.family;
        }
        return font;
    }

    std::vector<Band*> bandsOf(BandKind kind) const {
        std::vector<Band*> found;
        for (const auto& band : report_.bands()) {
            if (band->kind() == kind) {
                found.push_back(band.get());
            }
        }
        return found;
    }

    Report& report_;
    PageSink& sink_;
    const TextMeasurer& measurer_;
    int pageNumber_ = 0;  // the page being laid out
    int pagesSent_ = 0;
    std::vector<TextItem> pageItems_;  // what the open page holds so far
    std::vector<LineItem> pageLines_;
    bool pageOpen_ = false;
    bool pageHasBody_ = false;
    bool titlesDone_ = false;
    int detailsSeen_ = 0;
    bool cancelled_ = false;
    double y_ = 0;  // mm from the paper's top edge where the next band starts
};

}  // namespace

RenderResult Renderer::render(Report& report, PageSink& sink, const TextMeasurer& measurer) {
    ++report.renderings_;
    return Rendering(report, sink, measurer).run();
}

}  // namespace rk
