// The file's structure: every cross-reference entry finds its object, the PDF/A parts are in
// place, pages go out as they end, nothing beside the page is written, and poppler, qpdf and
// MuPDF read the file back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SystemFont.h"
#include "reportkit/pdf/PdfAWriter.h"

namespace {

struct Glyphs {
    std::shared_ptr<const rk::pdf::OpenTypeFont> font;
    system_font::FontPtr reader;

    explicit Glyphs(const std::string& path)
        : font(system_font::load(path)), reader(system_font::fontOf(system_font::faceOf(path))) {}

    // The text as a run from x, each glyph at its own advance (dots at sizeDots).
    std::vector<rk::pdf::PlacedGlyph> run(const std::u16string& text, double x,
                                          double sizeDots) const {
        std::vector<rk::pdf::PlacedGlyph> out;
        for (const char16_t c : text) {
            const std::uint16_t glyph = system_font::glyphOf(reader, c);
            out.push_back({glyph, x, std::u16string(1, c)});
            x += font->advanceWidth(glyph) * sizeDots / font->unitsPerEm();
        }
        return out;
    }
};

const rk::pdf::Rgb kBlack;

std::string writeDocument(const std::function<void(rk::pdf::PdfAWriter&)>& draw) {
    std::string file;
    rk::pdf::PdfAWriter document(595, 842, 1200, {u"标题 (1)", "Writer", 1'700'000'000, {}},
                                 [&file](std::string_view bytes) { file.append(bytes); });
    draw(document);
    document.finish();
    return file;
}

// Two pages: "AB基金" made bold by an overprint, then "C" and a rule.
std::string twoPages() {
    const Glyphs song(system_font::kSungti);
    return writeDocument([&song](rk::pdf::PdfAWriter& document) {
        document.glyphRun(song.font, 200, 1000, song.run(u"AB基金", 1000, 200), kBlack, 10);
        document.beginPage();
        document.glyphRun(song.font, 200, 2000, song.run(u"C", 1000, 200), kBlack);
        document.line(100, 100, 2000, 100, 4, kBlack, true);
    });
}

std::string commandOutput(const std::string& command) {
    std::string out;
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    std::size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        out.append(buffer, read);
    }
    return out;
}

class PdfAWriterFile : public testing::Test {
protected:
    void TearDown() override { std::remove(path_.c_str()); }
    const std::string& save(const std::string& file) {
        std::ofstream(path_, std::ios::binary) << file;
        return path_;
    }
    std::string path_ = testing::TempDir() + "archive-document-test-" +
                        testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf";
};

TEST(PdfAWriter, EveryCrossReferenceFindsItsObject) {
    const std::string file = twoPages();
    ASSERT_EQ(file.rfind("%PDF-1.4\n", 0), 0U);
    const std::size_t startxref = file.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const std::size_t xref = std::stoul(file.substr(startxref + 10));
    ASSERT_EQ(file.compare(xref, 5, "xref\n"), 0);
    const std::size_t count = std::stoul(file.substr(xref + 7));
    ASSERT_GT(count, 10U);
    // Entries of 20 bytes each follow the subsection's line "0 count".
    const std::size_t entries = file.find('\n', xref + 5) + 1;
    for (std::size_t object = 1; object < count; ++object) {
        const std::size_t offset = std::stoul(file.substr(entries + 20 * object, 10));
        const std::string header = std::to_string(object) + " 0 obj\n";
        EXPECT_EQ(file.compare(offset, header.size(), header), 0) << "object " << object;
    }
}

TEST(PdfAWriter, CarriesThePdfAParts) {
    const std::string file = twoPages();
    // The metadata unfiltered, with the identification; the output intent with its profile.
    const std::size_t metadata = file.find("/Type /Metadata /Subtype /XML /Length");
    ASSERT_NE(metadata, std::string::npos);
    EXPECT_EQ(file.substr(metadata, 80).find("Filter"), std::string::npos);
    EXPECT_NE(file.find("pdfaid:part=\"1\" pdfaid:conformance=\"B\""), std::string::npos);
    EXPECT_NE(file.find("/OutputIntents [5 0 R]"), std::string::npos);
    EXPECT_NE(file.find("/S /GTS_PDFA1"), std::string::npos);
    EXPECT_NE(file.find("/CIDSet "), std::string::npos);
    EXPECT_NE(file.find("/ID [<"), std::string::npos);
    // The widths in thousandths of the em: the commonest, one em, is the default, and the two
    // half-em digits (glyphs next to each other) share one entry.
    const Glyphs song(system_font::kSungti);
    const std::string widths = writeDocument([&song](rk::pdf::PdfAWriter& document) {
        document.glyphRun(song.font, 200, 1000, song.run(u"基金年月日12", 1000, 200), kBlack);
    });
    const std::uint16_t one = system_font::glyphOf(song.reader, u'1');
    ASSERT_EQ(system_font::glyphOf(song.reader, u'2'), one + 1);
    EXPECT_NE(widths.find("/DW 1000 /W [" + std::to_string(one) + " [500 500]]"), std::string::npos)
        << widths.substr(widths.find("/DW"), 80);
}

TEST(PdfAWriter, APageGoesOutWhenTheNextBegins) {
    const Glyphs song(system_font::kSungti);
    std::string written;
    rk::pdf::PdfAWriter document(595, 842, 1200, {u"t", "Writer", 0, {}},
                                 [&written](std::string_view bytes) { written.append(bytes); });
    auto streams = [&written] {
        std::size_t count = 0;
        for (std::size_t at = written.find("stream\n"); at != std::string::npos;
             at = written.find("stream\n", at + 1)) {
            ++count;
        }
        return count;
    };
    constexpr int kPages = 3000;
    for (int page = 0; page < kPages; ++page) {
        if (page > 0) {
            document.beginPage();
        }
        for (int line = 0; line < 5; ++line) {
            document.glyphRun(song.font, 100, 100.0 * line,
                              song.run(u"0123456789" + std::u16string(1, u'0' + line), 37, 100),
                              kBlack);
        }
    }
    // Only the bytes of the last few hundred pages may wait in the writer's buffer.
    EXPECT_GT(streams(), static_cast<std::size_t>(kPages) * 2 / 3);
    const std::size_t beforeFinish = written.size();
    document.finish();
    EXPECT_EQ(written.compare(0, beforeFinish, written, 0, beforeFinish), 0);
    EXPECT_EQ(written.find("%%EOF"), written.size() - 6);
}

TEST_F(PdfAWriterFile, PopplerReadsTheTextLayer) {
    const std::string& path = save(twoPages());
    EXPECT_EQ(commandOutput("pdftotext -layout " + path + " - 2>&1"), "AB基金\n\fC\n\f");
    // The bold run is one run: a reader that knows no ActualText copies it once too.
    const std::string mupdf = commandOutput("mutool draw -q -F txt " + path + " 2>&1");
    EXPECT_NE(mupdf.find("AB基金"), std::string::npos) << mupdf;
    EXPECT_EQ(mupdf.find("AB基金", mupdf.find("AB基金") + 1), std::string::npos) << mupdf;
    const std::string info = commandOutput("pdfinfo " + path + " 2>&1");
    EXPECT_NE(info.find("Title:           标题 (1)"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    EXPECT_NE(commandOutput("qpdf --check " + path + " 2>&1").find("No syntax or stream"),
              std::string::npos);
}

// A CFF face is embedded as its bare CFF program under a CIDFontType0 font.
TEST_F(PdfAWriterFile, EmbedsACffFace) {
    const Glyphs nimbus(system_font::kNimbusCff);
    const std::string& path = save(writeDocument([&nimbus](rk::pdf::PdfAWriter& document) {
        document.glyphRun(nimbus.font, 200, 1000, nimbus.run(u"Fund 2026", 1000, 200), kBlack);
        // Made bold: a CFF program holds no glyph of two others, so the second pass is a run of
        // its own, left out of the text layer.
        document.glyphRun(nimbus.font, 200, 2000, nimbus.run(u"Bold", 1000, 200), kBlack, 8);
    }));
    const std::string fonts = commandOutput("pdffonts " + path + " 2>&1");
    EXPECT_NE(fonts.find("CID Type 0C       Identity-H       yes yes yes"), std::string::npos)
        << fonts;
    const std::string text = commandOutput("pdftotext " + path + " - 2>&1");
    EXPECT_EQ(text, "Fund 2026\n\nBold\n\n\f");
    EXPECT_NE(commandOutput("mutool draw -F txt " + path + " 2>&1").find("Fund 2026"),
              std::string::npos);
    EXPECT_NE(commandOutput("qpdf --check " + path + " 2>&1").find("No syntax or stream"),
              std::string::npos);
}

// More pages than a PDF/A-1 array may hold: the tree keeps every page in order.
TEST_F(PdfAWriterFile, KeepsManyPagesInOrder) {
    const Glyphs song(system_font::kSungti);
    constexpr int kPages = 9000;
    const std::string& path = save(writeDocument([&song](rk::pdf::PdfAWriter& document) {
        for (int page = 1; page <= kPages; ++page) {
            if (page > 1) {
                document.beginPage();
            }
            std::u16string number;
            for (const char c : std::to_string(page)) {
                number.push_back(static_cast<char16_t>(c));
            }
            document.glyphRun(song.font, 200, 1000, song.run(number, 1000, 200), kBlack);
        }
    }));
    EXPECT_NE(commandOutput("pdfinfo " + path + " 2>&1").find("Pages:           9000"),
              std::string::npos);
    for (const int page : {1, 256, 257, 8192, 9000}) {
        const std::string p = std::to_string(page);
        EXPECT_EQ(commandOutput("pdftotext -layout -f " + p + " -l " + p + " " + path + " - 2>&1"),
                  p + "\n\f");
    }
    EXPECT_NE(commandOutput("qpdf --check " + path + " 2>&1").find("No syntax or stream"),
              std::string::npos);
}

// The page content of a file the writer made: its deflated streams that hold text or rules.
std::string pageContent(const std::string& file) {
    std::string content;
    for (std::size_t at = file.find("stream\n"); at != std::string::npos;
         at = file.find("stream\n", at + 1)) {
        const std::size_t begin = at + 7;
        const std::size_t end = file.find("\nendstream", begin);
        if (end == std::string::npos) {
            break;
        }
        std::string out(1 << 20, '\0');
        uLongf size = out.size();
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(file.data() + begin), end - begin) != Z_OK) {
            continue;
        }
        out.resize(size);
        if (out.find(" cm\n") != std::string::npos) {
            content += out;
        }
        at = end;
    }
    return content;
}

// Every number of the content, less the glyph strings and names.
std::vector<double> numbersIn(const std::string& content) {
    std::vector<double> numbers;
    std::string spaced;
    for (const char c : content) {
        spaced.append(c == '[' || c == ']' ? std::string(" ") : std::string(1, c));
    }
    std::istringstream in(spaced);
    std::string token;
    while (in >> token) {
        char* end = nullptr;
        const double value = std::strtod(token.c_str(), &end);
        if (token.front() != '<' && token.front() != '/' && end == token.c_str() + token.size()) {
            numbers.push_back(value);
        }
    }
    return numbers;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// A 40,000-character value, a value that starts left of the paper, one below it and a rule far
// wider than the page: what lies beside the page is not written, and no number exceeds PDF/A's
// limit of 32,767.
TEST(PdfAWriter, WritesOnlyWhatReachesThePage) {
    const Glyphs song(system_font::kSungti);
    // 基 is one em wide and within the em: 200 dots at 200 dots a line.
    const std::uint16_t glyph = system_font::glyphOf(song.reader, u'基');
    ASSERT_EQ(song.font->advanceWidth(glyph), song.font->unitsPerEm());
    const double pageWidthDots = 595.0 / 72 * 1200;
    const auto row = [glyph](double start, std::size_t count) {
        std::vector<rk::pdf::PlacedGlyph> glyphs;
        for (std::size_t i = 0; i < count; ++i) {
            glyphs.push_back({glyph, start + 200.0 * static_cast<double>(i), u"基"});
        }
        return glyphs;
    };
    const auto onPage = [&](double start, std::size_t count) {
        std::size_t inside = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double x = start + 200.0 * static_cast<double>(i);
            inside += x + 200 >= 0 && x <= pageWidthDots ? 1 : 0;
        }
        return inside;
    };
    const std::string file = writeDocument([&](rk::pdf::PdfAWriter& document) {
        document.glyphRun(song.font, 200, 1000, row(1000, 40000), kBlack);
        document.glyphRun(song.font, 200, 3000, row(-5100, 200), kBlack);
        document.glyphRun(song.font, 200, 50000, row(1000, 10), kBlack);
        document.line(-100000, 5000, 100000, 5000, 4, kBlack, true);
        document.line(-100000, -100000, -90000, -100000, 4, kBlack, true);
    });
    const std::string content = pageContent(file);
    ASSERT_FALSE(content.empty());

    for (const double number : numbersIn(content)) {
        EXPECT_LE(std::abs(number), 32767) << content.substr(0, 2000);
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(glyph));
    EXPECT_EQ(occurrences(content, hex), onPage(1000, 40000) + onPage(-5100, 200));
    EXPECT_EQ(occurrences(content, " Tm\n"), 2U) << "the run below the page is left out";
    EXPECT_EQ(occurrences(content, " l S\n"), 1U) << "the rule beside the page is left out";
    EXPECT_NE(content.find(" 5000 m "), std::string::npos) << content;

    const std::string path = testing::TempDir() + "archive-document-wide.pdf";
    std::ofstream(path, std::ios::binary) << file;
    const std::string text = commandOutput("pdftotext " + path + " - 2>&1");
    EXPECT_EQ(occurrences(text, "基"), onPage(1000, 40000) + onPage(-5100, 200)) << text;
    EXPECT_EQ(commandOutput("qpdf --check " + path + " >/dev/null 2>&1; echo $?"), "0\n");
    std::remove(path.c_str());
}

}  // namespace
