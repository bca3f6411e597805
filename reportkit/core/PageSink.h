#pragma once
// Where a rendering goes: the recording sink of the tests, and the painter behind printer,
// preview and PDF. Positions are millimetres from the paper's top left edge. A sink is handed
// finished pages only, one after the other: beginPage, the page's items, endPage.
#include <string>

#include "reportkit/core/Label.h"

namespace rk {

struct TextItem {
    int page = 1;
    std::string labelName;
    // The label's box on the page (mm from the paper edge); for an auto-size label, the box
    // widened to its text.
    double boxLeftMm = 0;
    double boxTopMm = 0;
    double boxWidthMm = 0;
    double boxHeightMm = 0;
    // Where this line of text starts (alignment applied) and the top of its line (mm).
    double textLeftMm = 0;
    double lineTopMm = 0;
    double textWidthMm = 0;
    FontSpec font;
    Alignment alignment = Alignment::Left;
    std::u16string text;  // one printed line
};

// A rule placed on a page (mm from the paper edge).
struct LineItem {
    int page = 1;
    double x1Mm = 0;
    double y1Mm = 0;
    double x2Mm = 0;
    double y2Mm = 0;
    double widthMm = 0;
    bool operator==(const LineItem&) const = default;
};

class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void beginPage(int pageNumber) = 0;
    virtual void drawText(const TextItem& item) = 0;
    virtual void drawLine(const LineItem& line) = 0;
    virtual void endPage() = 0;
    // Checked between bands: true stops the rendering (Cancel, a closed preview) before the next
    // page begins; the page it interrupts is not handed over.
    virtual bool cancelled() const { return false; }
};

// Measures text in the font that is printed, in millimetres.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual double advanceMm(const FontSpec& font, std::u16string_view text) const = 0;
    virtual double lineHeightMm(const FontSpec& font) const = 0;
};

}  // namespace rk
