#include "reportkit/pdf/ArchiveDocument.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "reportkit/pdf/CidWidths.h"
#include "reportkit/pdf/Deflate.h"
#include "reportkit/pdf/SrgbProfile.h"

namespace rk::pdf {

namespace {

// Numbers as PDF writes them: at most four decimals, no trailing zeros.
void appendNumber(std::string& out, double value) {
    double rounded = std::round(value * 10000.0) / 10000.0;
    if (rounded == 0) {
        rounded = 0;  // no "-0"
    }
    char buffer[32];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 4);
    std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0') {
            text.remove_suffix(1);
        }
        if (text.back() == '.') {
            text.remove_suffix(1);
        }
    }
    out.append(text);
}

std::string number(double value) {
    std::string out;
    appendNumber(out, value);
    return out;
}

void appendHex4(std::string& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(kDigits[(value >> shift) & 0xfU]);
    }
}

std::string utf8Of(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 &&
            text[i + 1] < 0xe000) {
            c = 0x10000 + ((c - 0xd800) << 10) + (text[i + 1] - 0xdc00);
            ++i;
        } else if (c >= 0xd800 && c < 0xe000) {
            c = 0xfffd;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xc0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xe0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        } else {
            out.push_back(static_cast<char>(0xf0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        }
    }
    return out;
}

std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out.append("&amp;");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            case '"':
                out.append("&quot;");
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// A text string: UTF-16BE with its byte order mark, in hex.
std::string pdfTextString(const std::u16string& text) {
    std::string out("<FEFF");
    for (const char16_t c : text) {
        appendHex4(out, c);
    }
    out.push_back('>');
    return out;
}

std::string pdfAsciiString(const std::string& text) {
    std::string out("(");
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back(')');
    return out;
}

struct Dates {
    std::string pdf;  // D:20261216173742Z
    std::string xmp;  // 2026-12-16T17:37:42Z
};

Dates datesOf(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char pdf[32];
    char xmp[32];
    std::strftime(pdf, sizeof pdf, "D:%Y%m%d%H%M%SZ", &utc);
    std::strftime(xmp, sizeof xmp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return {pdf, xmp};
}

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
double thousandths(const TrueTypeFont& font, std::uint16_t glyph) {
    return std::round(font.advanceWidth(glyph) * 1000000.0 / font.unitsPerEm()) / 1000.0;
}

// A certificate's file is about 27 KB; reserving that saves growing the buffer step by step.
constexpr std::size_t kTypicalFileSize = 32 * 1024;

class ObjectWriter {
public:
    explicit ObjectWriter(int count) : offsets_(static_cast<std::size_t>(count) + 1, 0) {
        out_.reserve(kTypicalFileSize);
        out_.append("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    }

    std::string& begin(int object) {
        offsets_[static_cast<std::size_t>(object)] = out_.size();
        out_.append(std::to_string(object)).append(" 0 obj\n");
        return out_;
    }

    void end() { out_.append("\nendobj\n"); }

    void dictionary(int object, const std::string& body) {
        begin(object).append(body);
        end();
    }

    // dictionary holds the entries besides /Length.
    void stream(int object, const std::string& dictionary, const std::string& bytes) {
        std::string& out = begin(object);
        out.append("<<").append(dictionary).append(" /Length ");
        out.append(std::to_string(bytes.size())).append(" >>\nstream\n");
        out.append(bytes).append("\nendstream");
        end();
    }

    std::string finish(int root, int info) {
        const std::size_t xref = out_.size();
        out_.append("xref\n0 ").append(std::to_string(offsets_.size())).append("\n");
        out_.append("0000000000 65535 f \n");
        char line[24];
        for (std::size_t i = 1; i < offsets_.size(); ++i) {
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets_[i]);
            out_.append(line);
        }
        // The file's identifier: checksums of its bytes, the time and a count, so that two
        // documents written in the same second still differ.
        static std::atomic<unsigned> written{0};
        const auto* bytes = reinterpret_cast<const Bytef*>(out_.data());
        const auto size = static_cast<uInt>(out_.size());
        char id[40];
        std::snprintf(id, sizeof id, "%08lx%08lx%08llx%08x", crc32(0, bytes, size),
                      adler32(1, bytes, size),
                      static_cast<unsigned long long>(std::time(nullptr)) & 0xffffffffULL,
                      written.fetch_add(1) ^ static_cast<unsigned>(getpid()));
        out_.append("trailer\n<< /Size ").append(std::to_string(offsets_.size()));
        out_.append(" /Root ").append(std::to_string(root)).append(" 0 R /Info ");
        out_.append(std::to_string(info)).append(" 0 R /ID [<").append(id).append("> <");
        out_.append(id).append(">] >>\nstartxref\n").append(std::to_string(xref));
        out_.append("\n%%EOF\n");
        return std::move(out_);
    }

private:
    std::string out_;
    std::vector<std::size_t> offsets_;
};

constexpr int kCatalog = 1;
constexpr int kPages = 2;
constexpr int kInfo = 3;
constexpr int kMetadata = 4;
constexpr int kOutputIntent = 5;
constexpr int kProfile = 6;
constexpr int kFirstFree = 7;
constexpr int kObjectsPerPage = 2;
constexpr int kObjectsPerFont = 6;

const std::string& compressedProfile() {
    static const std::string bytes = deflate(srgbProfile());
    return bytes;
}

}  // namespace

struct ArchiveDocument::FontUse {
    std::shared_ptr<const TrueTypeFont> font;
    std::map<std::uint16_t, std::u16string> glyphs;
};

ArchiveDocument::ArchiveDocument(double pageWidthPt, double pageHeightPt, double dotsPerInch,
                                 DocumentInfo info)
    : widthPt_(pageWidthPt),
      heightPt_(pageHeightPt),
      pointsPerDot_(72.0 / dotsPerInch),
      info_(std::move(info)) {}

ArchiveDocument::~ArchiveDocument() = default;

void ArchiveDocument::beginPage() {
    pages_.emplace_back();
    std::string& content = pages_.back().content;
    appendNumber(content, pointsPerDot_);
    content.append(" 0 0 ");
    appendNumber(content, -pointsPerDot_);
    content.append(" 0 ");
    appendNumber(content, heightPt_);
    content.append(" cm\n");
    fill_.reset();
    stroke_.reset();
}

int ArchiveDocument::fontIndex(const std::shared_ptr<const TrueTypeFont>& font) {
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i]->font == font) {
            return static_cast<int>(i);
        }
    }
    fonts_.push_back(std::make_unique<FontUse>());
    fonts_.back()->font = font;
    return static_cast<int>(fonts_.size() - 1);
}

// The colour operator is written only when the colour changes.
void ArchiveDocument::setColour(std::optional<Rgb>& current, Rgb colour, const char* setOperator) {
    if (current == colour) {
        return;
    }
    std::string& content = pages_.back().content;
    appendNumber(content, colour.red);
    content.push_back(' ');
    appendNumber(content, colour.green);
    content.push_back(' ');
    appendNumber(content, colour.blue);
    content.push_back(' ');
    content.append(setOperator).push_back('\n');
    current = colour;
}

void ArchiveDocument::glyphRun(const std::shared_ptr<const TrueTypeFont>& font, double sizeDots,
                               double y, const std::vector<PlacedGlyph>& glyphs, Rgb colour,
                               bool hidden) {
    if (glyphs.empty() || sizeDots <= 0) {
        return;
    }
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
        const double left = std::min(font->xMin() * scale, 0.0);
        if (placed.x + right >= 0 && placed.x + left <= pageWidth) {
            shown.push_back(&placed);
        }
    }
    if (shown.empty()) {
        return;
    }
    if (pages_.empty()) {
        beginPage();
    }
    const int index = fontIndex(font);
    FontUse& use = *fonts_[static_cast<std::size_t>(index)];
    Page& page = pages_.back();
    page.fonts.insert(index);
    setColour(fill_, colour, "rg");
    std::string& content = page.content;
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
        const auto known = use.glyphs.try_emplace(placed.glyph).first;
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
        appendHex4(content, placed.glyph);
    }
    content.append(">] TJ\nET\n");
    if (hidden) {
        content.append("EMC\n");
    }
}

void ArchiveDocument::line(double x1, double y1, double x2, double y2, double widthDots, Rgb colour,
                           bool flatCaps) {
    // Only the part that reaches onto the page (with the pen's width around it) is written.
    const double margin = std::abs(widthDots);
    const std::optional<Segment> clipped =
        clipSegment({x1, y1, x2, y2}, -margin, -margin, widthPt_ / pointsPerDot_ + margin,
                    heightPt_ / pointsPerDot_ + margin);
    if (!clipped) {
        return;
    }
    if (pages_.empty()) {
        beginPage();
    }
    setColour(stroke_, colour, "RG");
    std::string& content = pages_.back().content;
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

std::string ArchiveDocument::finish() {
    if (pages_.empty()) {
        beginPage();
    }
    const int pageCount = static_cast<int>(pages_.size());
    const int firstFont = kFirstFree + kObjectsPerPage * pageCount;
    const int objectCount = firstFont + kObjectsPerFont * static_cast<int>(fonts_.size()) - 1;
    ObjectWriter writer(objectCount);

    const Dates dates = datesOf(info_.created);
    writer.dictionary(kCatalog,
                      "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R /OutputIntents [5 "
                      "0 R] >>");
    {
        std::string kids;
        for (int i = 0; i < pageCount; ++i) {
            kids.append(std::to_string(kFirstFree + kObjectsPerPage * i)).append(" 0 R ");
        }
        writer.dictionary(kPages, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                      std::to_string(pageCount) + " >>");
    }
    writer.dictionary(kInfo, "<< /Title " + pdfTextString(info_.title) + " /Creator " +
                                 pdfAsciiString(info_.creator) + " /Producer " +
                                 pdfAsciiString(info_.creator) + " /CreationDate (" + dates.pdf +
                                 ") /ModDate (" + dates.pdf + ") >>");
    {
        const std::string creator = xmlEscaped(info_.creator);
        std::string xmp =
            "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
            " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
            "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
            "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
            xmlEscaped(utf8Of(info_.title)) +
            "</rdf:li></rdf:Alt></dc:title>\n"
            "  </rdf:Description>\n"
            "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
            "xmp:CreatorTool=\"" +
            creator + "\" xmp:CreateDate=\"" + dates.xmp + "\" xmp:ModifyDate=\"" + dates.xmp +
            "\"/>\n"
            "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
            "pdf:Producer=\"" +
            creator +
            "\"/>\n"
            "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
            "pdfaid:part=\"1\" pdfaid:conformance=\"B\"/>\n"
            " </rdf:RDF>\n"
            "</x:xmpmeta>\n"
            "<?xpacket end=\"w\"?>";
        // The metadata stays unfiltered, as PDF/A asks.
        writer.stream(kMetadata, " /Type /Metadata /Subtype /XML", xmp);
    }
    writer.dictionary(kOutputIntent,
                      "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB) "
                      "/Info (sRGB IEC61966-2.1) /RegistryName (http://www.color.org) "
                      "/DestOutputProfile 6 0 R >>");
    writer.stream(kProfile, " /N 3 /Filter /FlateDecode", compressedProfile());

    for (int i = 0; i < pageCount; ++i) {
        const Page& page = pages_[static_cast<std::size_t>(i)];
        const int object = kFirstFree + kObjectsPerPage * i;
        std::string fonts;
        for (const int font : page.fonts) {
            fonts.append("/F").append(std::to_string(font)).push_back(' ');
            fonts.append(std::to_string(firstFont + kObjectsPerFont * font)).append(" 0 R ");
        }
        writer.dictionary(object, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
                                      number(widthPt_) + " " + number(heightPt_) +
                                      "] /Resources << /Font << " + fonts + ">> >> /Contents " +
                                      std::to_string(object + 1) + " 0 R >>");
        writer.stream(object + 1, " /Filter /FlateDecode", deflate(page.content));
    }

    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        const FontUse& use = *fonts_[i];
        const TrueTypeFont& font = *use.font;
        const int type0 = firstFont + kObjectsPerFont * static_cast<int>(i);
        const int cidFont = type0 + 1;
        const int descriptor = type0 + 2;
        const int program = type0 + 3;
        const int toUnicode = type0 + 4;
        const int cidSet = type0 + 5;

        std::set<std::uint16_t> used;
        for (const auto& [glyph, text] : use.glyphs) {
            used.insert(glyph);
        }
        const std::set<std::uint16_t> present = font.withComponents(used);

        // A subset's name carries a tag of six capitals that differs between subsets.
        std::uint64_t hash = 0xcbf29ce484222325ULL;
        for (const std::uint16_t glyph : present) {
            hash = (hash ^ glyph) * 0x100000001b3ULL;
        }
        std::string name;
        for (int k = 0; k < 6; ++k) {
            name.push_back(static_cast<char>('A' + hash % 26));
            hash /= 26;
        }
        name.append("+").append(font.postScriptName());

        writer.dictionary(type0, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                                     " /Encoding /Identity-H /DescendantFonts [" +
                                     std::to_string(cidFont) + " 0 R] /ToUnicode " +
                                     std::to_string(toUnicode) + " 0 R >>");
        std::map<std::uint16_t, double> glyphWidths;
        for (const std::uint16_t glyph : present) {
            glyphWidths.emplace(glyph, thousandths(font, glyph));
        }
        const CidWidths widths = cidWidths(glyphWidths);
        std::string cidDictionary = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /";
        cidDictionary.append(name)
            .append(" /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> ")
            .append("/FontDescriptor ")
            .append(std::to_string(descriptor))
            .append(" 0 R /CIDToGIDMap /Identity /DW ")
            .append(number(widths.defaultWidth))
            .append(" /W [")
            .append(widths.array)
            .append("] >>");
        writer.dictionary(cidFont, cidDictionary);
        const double scale = 1000.0 / font.unitsPerEm();
        writer.dictionary(
            descriptor,
            "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [" +
                number(font.xMin() * scale) + " " + number(font.yMin() * scale) + " " +
                number(font.xMax() * scale) + " " + number(font.yMax() * scale) +
                "] /ItalicAngle " + number(font.italicAngle()) + " /Ascent " +
                number(font.ascender() * scale) + " /Descent " + number(font.descender() * scale) +
                " /CapHeight " + number(font.capHeight() * scale) + " /StemV 80 /FontFile2 " +
                std::to_string(program) + " 0 R /CIDSet " + std::to_string(cidSet) + " 0 R >>");

        const FontProgram bytes = font.program(present);
        DeflateStream stream;
        for (const FontPiece& piece : bytes.pieces) {
            if (piece.shared != nullptr) {
                stream.addShared(*piece.shared);
            } else {
                stream.add(piece.fresh);
            }
        }
        writer.stream(program,
                      " /Length1 " + std::to_string(bytes.length) + " /Filter /FlateDecode",
                      stream.finish());

        std::string cmap =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        std::vector<std::pair<std::uint16_t, const std::u16string*>> mapped;
        for (const auto& [glyph, text] : use.glyphs) {
            if (!text.empty()) {
                mapped.emplace_back(glyph, &text);
            }
        }
        for (std::size_t start = 0; start < mapped.size(); start += 100) {
            const std::size_t end = std::min(mapped.size(), start + 100);
            cmap.append(std::to_string(end - start)).append(" beginbfchar\n");
            for (std::size_t k = start; k < end; ++k) {
                cmap.push_back('<');
                appendHex4(cmap, mapped[k].first);
                cmap.append("> <");
                for (const char16_t c : *mapped[k].second) {
                    appendHex4(cmap, c);
                }
                cmap.append(">\n");
            }
            cmap.append("endbfchar\n");
        }
        cmap.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
        writer.stream(toUnicode, " /Filter /FlateDecode", deflate(cmap));

        std::string bits(static_cast<std::size_t>(*present.rbegin()) / 8 + 1, '\0');
        for (const std::uint16_t glyph : present) {
            bits[glyph / 8] = static_cast<char>(bits[glyph / 8] | (0x80 >> (glyph % 8)));
        }
        writer.stream(cidSet, " /Filter /FlateDecode", deflate(bits));
    }
    return writer.finish(kCatalog, kInfo);
}

}  // namespace rk::pdf
