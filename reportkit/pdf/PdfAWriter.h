#pragma once
// A PDF/A-1b file built page by page from glyph runs and rules: fonts embedded as subsets with
// their text layer, the sRGB output intent, the identification in the metadata. The file is
// written as it grows: each page goes out compressed when it ends, and only the fonts wait for
// the end. Coordinates are device dots from the page's top left edge.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "reportkit/pdf/DocumentProperties.h"
#include "reportkit/pdf/ObjectWriter.h"
#include "reportkit/pdf/OpenTypeFont.h"
#include "reportkit/pdf/PdfMetadata.h"

namespace rk::pdf {

class PageTree;

struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const Rgb&) const = default;
};

// One glyph of a run: its id in the font, where its origin lies (dots), and the text it
// stands for (for the text layer).
struct PlacedGlyph {
    std::uint16_t glyph = 0;
    double x = 0;
    std::u16string text;
};

class PdfAWriter {
public:
    // pageWidthPt, pageHeightPt: the media box; dotsPerInch: the device's resolution; out
    // receives the file's bytes in order.
    PdfAWriter(double pageWidthPt, double pageHeightPt, double dotsPerInch, DocumentInfo info,
               ByteSink out);
    ~PdfAWriter();
    PdfAWriter(const PdfAWriter&) = delete;
    PdfAWriter& operator=(const PdfAWriter&) = delete;

    // Ends the page before (if any) and starts the next one.
    void beginPage();
    // Glyphs of one font on one baseline y, sizeDots the font's pixel size. overprintDots makes
    // the face bold as Qt's writer does: each glyph drawn once more that far to the left. The
    // text layer holds the glyphs once: in a TrueType face both passes are one glyph of the
    // font program, shown under a CID of its own past the face's glyph ids; a CFF face's second
    // pass is a run left out of the text layer. Glyphs whose ink lies wholly beside the page are
    // not written.
    void glyphRun(const std::shared_ptr<const OpenTypeFont>& font, double sizeDots, double y,
                  const std::vector<PlacedGlyph>& glyphs, Rgb colour, double overprintDots = 0);
    // A rule; the part of it beside the page is not written.
    void line(double x1, double y1, double x2, double y2, double widthDots, Rgb colour,
              bool flatCaps);
    // Ends the last page and writes the fonts, the page tree and the cross-references.
    void finish();

private:
    struct FontUse;

    void endPage();
    void showGlyphs(const std::shared_ptr<const OpenTypeFont>& font, double sizeDots, double y,
                    const std::vector<PlacedGlyph>& glyphs, Rgb colour, int overprintUnits,
                    bool hidden);
    std::size_t fontIndex(const std::shared_ptr<const OpenTypeFont>& font);
    void setColour(std::optional<Rgb>& current, Rgb colour, const char* setOperator);
    void writeFont(const FontUse& use);

    double widthPt_;
    double heightPt_;
    double pointsPerDot_;
    std::unique_ptr<ObjectWriter> writer_;
    std::unique_ptr<PageTree> pages_;
    std::vector<std::unique_ptr<FontUse>> fonts_;
    // The page being drawn: its content and the fonts it uses (by index).
    bool pageOpen_ = false;
    int pagesWritten_ = 0;
    std::string content_;
    std::set<std::size_t> pageFonts_;
    // The page's current fill and stroke colours, once set.
    std::optional<Rgb> fill_;
    std::optional<Rgb> stroke_;
};

}  // namespace rk::pdf
