#pragma once
// A PDF/A-1b file built page by page from glyph runs and rules: TrueType fonts embedded as
// subsets with their text layer, the sRGB output intent, the identification in the metadata.
// Coordinates are device dots from the page's top left edge.
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "reportkit/pdf/TrueTypeFont.h"

namespace rk::pdf {

struct DocumentInfo {
    std::u16string title;
    std::string creator;
    std::time_t created = 0;
};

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

class ArchiveDocument {
public:
    // pageWidthPt, pageHeightPt: the media box; dotsPerInch: the device's resolution.
    ArchiveDocument(double pageWidthPt, double pageHeightPt, double dotsPerInch, DocumentInfo info);
    ~ArchiveDocument();
    ArchiveDocument(const ArchiveDocument&) = delete;
    ArchiveDocument& operator=(const ArchiveDocument&) = delete;

    // Starts the next page (the first one too).
    void beginPage();
    // Glyphs of one font on one baseline y, sizeDots the font's pixel size. hidden glyphs paint
    // but are left out of the text layer (an overprint that makes a face bold). Glyphs whose ink
    // lies wholly beside the page are not written.
    void glyphRun(const std::shared_ptr<const TrueTypeFont>& font, double sizeDots, double y,
                  const std::vector<PlacedGlyph>& glyphs, Rgb colour, bool hidden = false);
    // A rule; the part of it beside the page is not written.
    void line(double x1, double y1, double x2, double y2, double widthDots, Rgb colour,
              bool flatCaps);
    // The whole file.
    std::string finish();

private:
    struct FontUse;
    struct Page {
        std::string content;
        std::set<int> fonts;
    };

    int fontIndex(const std::shared_ptr<const TrueTypeFont>& font);
    void setColour(std::optional<Rgb>& current, Rgb colour, const char* setOperator);

    double widthPt_;
    double heightPt_;
    double pointsPerDot_;
    DocumentInfo info_;
    std::vector<Page> pages_;
    std::vector<std::unique_ptr<FontUse>> fonts_;
    // The page's current fill and stroke colours, once set.
    std::optional<Rgb> fill_;
    std::optional<Rgb> stroke_;
};

}  // namespace rk::pdf
