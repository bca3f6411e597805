#include "reportkit/pdf/PdfAWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "reportkit/pdf/CidWidths.h"
#include "reportkit/pdf/Deflate.h"
#include "reportkit/pdf/PageTree.h"
#include "reportkit/pdf/PdfSyntax.h"
#include "reportkit/pdf/SrgbProfile.h"
#include "reportkit/pdf/ToUnicodeMap.h"

namespace rk::pdf {

namespace {

// The largest number PDF/A-1 allows in a file.
constexpr double kLargestNumber = 32767;

struct Segment {
    double x1, y1, x2, y2;
};

// The part of a segment inside the rectangle (Liang and Barsky's clipping), none when it misses.
std::optional<Segment> clipSegment(Segment s, double left, double top, double right,
                                   double bottom) {
    const double dx = s.x2 - s.x1;
    const double dy = s.y2 - s.y1;
    double enter = 0;
    double leave = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {s.x1 - left, right - s.x1, s.y1 - top, bottom - s.y1};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) {
                return std::nullopt;
            }
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0) {
            enter = std::max(enter, t);
        } else {
            leave = std::min(leave, t);
        }
    }
    if (enter > leave) {
        return std::nullopt;
    }
    return Segment{s.x1 + enter * dx, s.y1 + enter * dy, s.x1 + leave * dx, s.y1 + leave * dy};
}

// Widths in thousandths of the em, rounded as the file states them.
double thousandths(const OpenTypeFont& font, std::uint16_t glyph) {
    return std::round(font.advanceWidth(glyph) * 1000000.0 / font.unitsPerEm()) / 1000.0;
}

constexpr int kCatalog = 1;
constexpr int kPages = 2;
constexpr int kInfo = 3;
constexpr int kMetadata = 4;
constexpr int kOutputIntent = 5;
constexpr int kProfile = 6;
constexpr int kFirstFree = 7;

const std::string& compressedProfile() {
    static const std::string bytes = deflate(srgbProfile());
    return bytes;
}

// A subset's name carries a tag of six capitals that differs between subsets.
template <typename Shown>
std::string subsetNameOf(const OpenTypeFont& font, const std::map<std::uint16_t, Shown>& cids) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const auto& [cid, shown] : cids) {
        hash = (hash ^ cid) * 0x100000001b3ULL;
    }
    std::string name;
    for (int k = 0; k < 6; ++k) {
        name.push_back(static_cast<char>('A' + hash % 26));
        hash /= 26;
    }
    return name.append("+").append(font.postScriptName());
}

}  // namespace

struct PdfAWriter::FontUse {
    std::shared_ptr<const OpenTypeFont> font;
    int object = 0;  // the Type0 font the pages name
    // Each CID shown and the text it stands for. A CID below the face's glyph count is that
    // glyph; the others are overprinted glyphs.
    std::map<std::uint16_t, std::u16string> glyphs;
    // Glyphs drawn twice (a face made bold), by glyph and shift in font units, and their CIDs.
    std::map<std::pair<std::uint16_t, int>, std::uint16_t> overprints;
};

PdfAWriter::PdfAWriter(double pageWidthPt, double pageHeightPt, double dotsPerInch,
                       DocumentInfo info, ByteSink out)
    : widthPt_(pageWidthPt),
      heightPt_(pageHeightPt),
      pointsPerDot_(72.0 / dotsPerInch),
      writer_(std::make_unique<ObjectWriter>(std::move(out), kFirstFree)),
      pages_(std::make_unique<PageTree>(*writer_, kPages)) {
    // What does not depend on the pages goes out first.
    const PdfDates dates = datesOf(info.created);
    writer_->object(kCatalog,
                    "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R /OutputIntents [5 "
                    "0 R] >>");
    writer_->object(kInfo, infoDictionary(info, dates));
    // The metadata stays unfiltered, as PDF/A asks.
    writer_->stream(kMetadata, " /Type /Metadata /Subtype /XML", xmpMetadata(info, dates));
    writer_->object(kOutputIntent,
                    "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB) "
                    "/Info (sRGB IEC61966-2.1) /RegistryName (http://www.color.org) "
                    "/DestOutputProfile 6 0 R >>");
    writer_->stream(kProfile, " /N 3 /Filter /FlateDecode", compressedProfile());
}

PdfAWriter::~PdfAWriter() = default;

void PdfAWriter::beginPage() {
    endPage();
    pageOpen_ = true;
    content_.clear();
    pageFonts_.clear();
    appendNumber(content_, pointsPerDot_);
    content_.append(" 0 0 ");
    appendNumber(content_, -pointsPerDot_);
    content_.append(" 0 ");
    appendNumber(content_, heightPt_);
    content_.append(" cm\n");
    fill_.reset();
    stroke_.reset();
}

void PdfAWriter::endPage() {
    if (!pageOpen_) {
        return;
    }
    pageOpen_ = false;
    ++pagesWritten_;
    const int contents = writer_->reserve();
    writer_->stream(contents, " /Filter /FlateDecode", deflate(content_));
    std::string fonts;
    for (const std::size_t font : pageFonts_) {
        fonts.append("/F").append(std::to_string(font)).push_back(' ');
        fonts.append(std::to_string(fonts_[font]->object)).append(" 0 R ");
    }
    pages_->addPage(writer_->reserve(), "/MediaBox [0 0 " + number(widthPt_) + " " +
                                            number(heightPt_) + "] /Resources << /Font << " +
                                            fonts + ">> >> /Contents " + std::to_string(contents) +
                                            " 0 R");
}

// The font's number in the document (its resource name), counted on the page.
std::size_t PdfAWriter::fontIndex(const std::shared_ptr<const OpenTypeFont>& font) {
    std::size_t index = 0;
    while (index < fonts_.size() && fonts_[index]->font != font) {
        ++index;
    }
    if (index == fonts_.size()) {
        fonts_.push_back(std::make_unique<FontUse>());
        fonts_.back()->font = font;
        fonts_.back()->object = writer_->reserve();
    }
    pageFonts_.insert(index);
    return index;
}

// The colour operator is written only when the colour changes.
void PdfAWriter::setColour(std::optional<Rgb>& current, Rgb colour, const char* setOperator) {
    if (current == colour) {
        return;
    }
    std::string& content = content_;
    appendNumber(content, colour.red);
    content.push_back(' ');
    appendNumber(content, colour.green);
    content.push_back(' ');
    appendNumber(content, colour.blue);
    content.push_back(' ');
    content.append(setOperator).push_back('\n');
    current = colour;
}

void PdfAWriter::glyphRun(const std::shared_ptr<const OpenTypeFont>& font, double sizeDots,
                          double y, const std::vector<PlacedGlyph>& glyphs, Rgb colour,
                          double overprintDots) {
    if (glyphs.empty() || sizeDots <= 0) {
        return;
    }
    if (overprintDots == 0) {
        showGlyphs(font, sizeDots, y, glyphs, colour, 0, false);
        return;
    }
    if (font->outlines() == Outlines::TrueType) {
        const int units = std::max(
            1, static_cast<int>(std::lround(overprintDots * font->unitsPerEm() / sizeDots)));
        // The CIDs past the face's glyph ids run out only for a face of nearly 65,536 glyphs.
        const auto use = std::find_if(fonts_.begin(), fonts_.end(),
                                      [&font](const auto& known) { return known->font == font; });
        std::size_t taken = 0;
        std::size_t added = glyphs.size();
        if (use != fonts_.end()) {
            taken = (*use)->overprints.size();
            added = 0;
            for (const PlacedGlyph& glyph : glyphs) {
                added += (*use)->overprints.count({glyph.glyph, units}) == 0 ? 1 : 0;
            }
        }
        if (static_cast<std::size_t>(font->glyphCount()) + taken + added <= 0xffff) {
            showGlyphs(font, sizeDots, y, glyphs, colour, units, false);
            return;
        }
    }
    // A CFF program holds no glyph drawn of two others: the second pass is a run of its own.
    showGlyphs(font, sizeDots, y, glyphs, colour, 0, false);
    std::vector<PlacedGlyph> shifted = glyphs;
    for (PlacedGlyph& glyph : shifted) {
        glyph.x -= overprintDots;
    }
    showGlyphs(font, sizeDots, y, shifted, colour, 0, true);
}

void PdfAWriter::showGlyphs(const std::shared_ptr<const OpenTypeFont>& font, double sizeDots,
                            double y, const std::vector<PlacedGlyph>& glyphs, Rgb colour,
                            int overprintUnits, bool hidden) {
    // Ink beside the page never prints, and the far end of a long value would need positions
    // beyond the numbers PDF/A allows: only glyphs whose box reaches onto the page are written.
    // A glyph's box: the face's bounding box, or its advance and line where those reach further.
    const double scale = sizeDots / font->unitsPerEm();
    const double top = std::max(font->yMax(), font->ascender()) * scale;
    const double bottom = -std::min(font->yMin(), font->descender()) * scale;
    const double pageWidth = widthPt_ / pointsPerDot_;
    const double pageHeight = heightPt_ / pointsPerDot_;
    if (y - top > pageHeight || y + bottom < 0) {
        return;
    }
    std::vector<const PlacedGlyph*> shown;
    shown.reserve(glyphs.size());
    for (const PlacedGlyph& placed : glyphs) {
        const double right =
            std::max(font->xMax() * scale, thousandths(*font, placed.glyph) * sizeDots / 1000.0);
        const double left = std::min(font->xMin() * scale, 0.0) - overprintUnits * scale;
        if (placed.x + right >= 0 && placed.x + left <= pageWidth) {
            shown.push_back(&placed);
        }
    }
    if (shown.empty()) {
        return;
    }
    if (!pageOpen_) {
        beginPage();
    }
    const std::size_t index = fontIndex(font);
    FontUse& use = *fonts_[index];
    setColour(fill_, colour, "rg");
    std::string& content = content_;
    if (hidden) {
        content.append("/Span << /ActualText <> >> BDC\n");
    }
    content.append("BT\n/F").append(std::to_string(index)).push_back(' ');
    appendNumber(content, sizeDots);
    content.append(" Tf\n");
    const auto moveTo = [&content, y](double x) {
        content.append("1 0 0 -1 ");
        appendNumber(content, x);
        content.push_back(' ');
        appendNumber(content, y);
        content.append(" Tm\n[<");
    };
    moveTo(shown.front()->x);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const PlacedGlyph& placed = *shown[i];
        std::uint16_t cid = placed.glyph;
        if (overprintUnits != 0) {
            const auto next = static_cast<std::uint16_t>(use.font->glyphCount() +
                                                         static_cast<int>(use.overprints.size()));
            cid = use.overprints.try_emplace({placed.glyph, overprintUnits}, next).first->second;
        }
        const auto known = use.glyphs.try_emplace(cid).first;
        if (!hidden && known->second.empty()) {
            known->second = placed.text;
        }
        if (i > 0) {
            // The file's width moves the pen; a glyph placed elsewhere takes an adjustment, or a
            // new position where the adjustment would be too large a number.
            const PlacedGlyph& previous = *shown[i - 1];
            const double natural =
                previous.x + thousandths(*font, previous.glyph) * sizeDots / 1000.0;
            const double adjustment =
                std::round((natural - placed.x) * 1000000.0 / sizeDots) / 1000.0;
            if (std::abs(adjustment) > kLargestNumber) {
                content.append(">] TJ\n");
                moveTo(placed.x);
            } else if (adjustment != 0) {
                content.append("> ");
                appendNumber(content, adjustment);
                content.append(" <");
            }
        }
        appendHex4(content, cid);
    }
    content.append(">] TJ\nET\n");
    if (hidden) {
        content.append("EMC\n");
    }
}

void PdfAWriter::line(double x1, double y1, double x2, double y2, double widthDots, Rgb colour,
                      bool flatCaps) {
    // Only the part that reaches onto the page (with the pen's width around it) is written.
    const double margin = std::abs(widthDots);
    const std::optional<Segment> clipped =
        clipSegment({x1, y1, x2, y2}, -margin, -margin, widthPt_ / pointsPerDot_ + margin,
                    heightPt_ / pointsPerDot_ + margin);
    if (!clipped) {
        return;
    }
    if (!pageOpen_) {
        beginPage();
    }
    setColour(stroke_, colour, "RG");
    std::string& content = content_;
    appendNumber(content, widthDots);
    content.append(flatCaps ? " w 0 J\n" : " w 2 J\n");
    appendNumber(content, clipped->x1);
    content.push_back(' ');
    appendNumber(content, clipped->y1);
    content.append(" m ");
    appendNumber(content, clipped->x2);
    content.push_back(' ');
    appendNumber(content, clipped->y2);
    content.append(" l S\n");
}

void PdfAWriter::finish() {
    if (pageOpen_ || pagesWritten_ == 0) {
        if (!pageOpen_) {
            beginPage();
        }
        endPage();
    }
    for (const auto& use : fonts_) {
        writeFont(*use);
    }
    pages_->finish();
    writer_->finish(kCatalog, kInfo);
}

void PdfAWriter::writeFont(const FontUse& use) {
    const OpenTypeFont& font = *use.font;
    const bool trueType = font.outlines() == Outlines::TrueType;
    const int type0 = use.object;
    const int cidFont = writer_->reserve();
    const int descriptor = writer_->reserve();
    const int program = writer_->reserve();
    const int toUnicode = writer_->reserve();
    const int cidSet = writer_->reserve();
    const int cidToGid = trueType ? writer_->reserve() : 0;

    std::set<std::uint16_t> used;
    for (const auto& [cid, text] : use.glyphs) {
        if (cid < font.glyphCount()) {
            used.insert(cid);
        }
    }
    std::vector<Overprint> overprints;
    std::vector<std::uint16_t> overprintCids;
    for (const auto& [overprint, cid] : use.overprints) {
        overprints.push_back({overprint.first, overprint.second});
        overprintCids.push_back(cid);
    }
    const FontSubset subset = font.subset(used, overprints);
    // Every CID the font holds, with the program's glyph it shows and the face's glyph whose
    // width it has.
    struct Shown {
        std::uint16_t programGlyph;
        std::uint16_t faceGlyph;
    };
    std::map<std::uint16_t, Shown> present;
    for (const auto& [glyph, programGlyph] : subset.glyphs) {
        present.emplace(glyph, Shown{programGlyph, glyph});
    }
    for (std::size_t i = 0; i < overprints.size(); ++i) {
        present.emplace(overprintCids[i], Shown{subset.overprinted[i], overprints[i].glyph});
    }
    const std::string name = subsetNameOf(font, present);

    writer_->object(type0, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                               " /Encoding /Identity-H /DescendantFonts [" +
                               std::to_string(cidFont) + " 0 R] /ToUnicode " +
                               std::to_string(toUnicode) + " 0 R >>");
    std::map<std::uint16_t, double> glyphWidths;
    for (const auto& [cid, shown] : present) {
        glyphWidths.emplace(cid, thousandths(font, shown.faceGlyph));
    }
    const CidWidths widths = cidWidths(glyphWidths);
    // TrueType glyphs are reached through the map from CIDs to the program's glyph ids; a bare
    // CFF program of glyph-keyed outlines takes the CIDs as glyph ids itself.
    std::string cidDictionary = "<< /Type /Font /Subtype ";
    cidDictionary.append(trueType ? "/CIDFontType2" : "/CIDFontType0")
        .append(" /BaseFont /")
        .append(name)
        .append(" /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> ")
        .append("/FontDescriptor ")
        .append(std::to_string(descriptor))
        .append(trueType ? " 0 R /CIDToGIDMap " + std::to_string(cidToGid) + " 0 R /DW "
                         : std::string(" 0 R /DW "))
        .append(number(widths.defaultWidth))
        .append(" /W [")
        .append(widths.array)
        .append("] >>");
    writer_->object(cidFont, cidDictionary);
    const double scale = 1000.0 / font.unitsPerEm();
    writer_->object(descriptor,
                    "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [" +
                        number(font.xMin() * scale) + " " + number(font.yMin() * scale) + " " +
                        number(font.xMax() * scale) + " " + number(font.yMax() * scale) +
                        "] /ItalicAngle " + number(font.italicAngle()) + " /Ascent " +
                        number(font.ascender() * scale) + " /Descent " +
                        number(font.descender() * scale) + " /CapHeight " +
                        number(font.capHeight() * scale) + " /StemV 80 " +
                        (trueType ? "/FontFile2 " : "/FontFile3 ") + std::to_string(program) +
                        " 0 R /CIDSet " + std::to_string(cidSet) + " 0 R >>");
    writer_->stream(
        program,
        trueType ? " /Length1 " + std::to_string(subset.program.size()) + " /Filter /FlateDecode"
                 : std::string(" /Subtype /CIDFontType0C /Filter /FlateDecode"),
        deflate(subset.program));
    writer_->stream(toUnicode, " /Filter /FlateDecode", deflate(toUnicodeMap(use.glyphs)));

    const std::size_t highest = present.rbegin()->first;
    std::string bits(highest / 8 + 1, '\0');
    for (const auto& [cid, shown] : present) {
        bits[cid / 8] = static_cast<char>(bits[cid / 8] | (0x80 >> (cid % 8)));
    }
    writer_->stream(cidSet, " /Filter /FlateDecode", deflate(bits));
    if (trueType) {
        // Two bytes a CID up to the highest, big-endian; a CID the document never shows reads 0.
        std::string map(2 * (highest + 1), '\0');
        for (const auto& [cid, shown] : present) {
            map[2 * cid] = static_cast<char>(shown.programGlyph >> 8);
            map[2 * cid + 1] = static_cast<char>(shown.programGlyph & 0xff);
        }
        writer_->stream(cidToGid, " /Filter /FlateDecode", deflate(map));
    }
}

}  // namespace rk::pdf
