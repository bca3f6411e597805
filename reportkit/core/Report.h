#pragma once
// A banded report: page setup, bands and the events a rendering raises. A report form derives
// from it and overrides the events it handles.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reportkit/core/Band.h"

namespace rk {

struct PageSetup {
    double paperWidthMm = kA4WidthMm;
    double paperHeightMm = kA4HeightMm;
    double topMarginMm = 10;
    double bottomMarginMm = 10;
    double leftMarginMm = 10;
    double rightMarginMm = 10;
};

// What a band's before-print event knows of the page it is about to print on.
struct PageInfo {
    int pageNumber = 1;       // 1-based within this rendering
    int renderingNumber = 1;  // 1 for the first rendering of this report object, 2 for the next...
};

class Report {
public:
    virtual ~Report() = default;

    std::u16string title;  // print job name and preview caption
    // What a PDF of the report records of it beside the title (the kind of document, whose it
    // is, the data it was made from): ASCII names, UTF-8 values.
    std::vector<std::pair<std::string, std::string>> properties;
    PageSetup page;
    FontSpec font;  // report font

    Band& addBand(std::string name, BandKind kind);
    Band* findBand(const std::string& name);
    const std::vector<std::unique_ptr<Band>>& bands() const { return bands_; }

    // Raised once per rendering, before anything prints. Clearing printReport prints nothing.
    virtual void beforePrint(bool& printReport) { (void)printReport; }

    // Whether the report asks need-data before every detail band. Without it a detail band
    // prints once.
    virtual bool hasNeedData() const { return false; }
    // Raised before the first detail band and after each one: moreData says whether one more
    // detail band follows. The first answer no prints nothing at all.
    virtual void needData(bool& moreData) { moreData = false; }

    // Raised before each band prints. Clearing printBand skips the band.
    virtual void bandBeforePrint(Band& band, const PageInfo& page, bool& printBand) {
        (void)band;
        (void)page;
        (void)printBand;
    }

    // How many pages a rendering prints, counted from the report's data without laying anything
    // out; none where only a rendering can tell.
    virtual std::optional<int> countedPages() const { return std::nullopt; }

    // Counted by the renderer: how many renderings this report has begun.
    int renderings() const { return renderings_; }

private:
    friend class Renderer;
    std::vector<std::unique_ptr<Band>> bands_;
    int renderings_ = 0;
};

}  // namespace rk
