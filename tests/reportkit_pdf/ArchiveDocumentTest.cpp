// The file's structure: every cross-reference entry finds its object, the PDF/A parts are in
// place, pages go out as they end, and poppler, qpdf and MuPDF read the file back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "SystemFont.h"
#include "reportkit/pdf/ArchiveDocument.h"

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

std::string writeDocument(const std::function<void(rk::pdf::ArchiveDocument&)>& draw) {
    std::string file;
    rk::pdf::ArchiveDocument document(595, 842, 1200, {u"标题 (1)", "Writer", 1'700'000'000, {}},
                                      [&file](std::string_view bytes) { file.append(bytes); });
    draw(document);
    document.finish();
    return file;
}

// Two pages: "AB基金" with a bold overprint left out of the text layer, then "C" and a rule.
std::string twoPages() {
    const Glyphs song(system_font::kSungti);
    return writeDocument([&song](rk::pdf::ArchiveDocument& document) {
        document.glyphRun(song.font, 200, 1000, song.run(u"AB基金", 1000, 200), kBlack);
        document.glyphRun(song.font, 200, 1000, song.run(u"AB基金", 990, 200), kBlack, true);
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

class ArchiveDocumentFile : public testing::Test {
protected:
    void TearDown() override { std::remove(path_.c_str()); }
    const std::string& save(const std::string& file) {
        std::ofstream(path_, std::ios::binary) << file;
        return path_;
    }
    std::string path_ = testing::TempDir() + "archive-document-test-" +
                        testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf";
};

TEST(ArchiveDocument, EveryCrossReferenceFindsItsObject) {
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

TEST(ArchiveDocument, CarriesThePdfAParts) {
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
}

TEST(ArchiveDocument, APageGoesOutWhenTheNextBegins) {
    const Glyphs song(system_font::kSungti);
    std::string written;
    rk::pdf::ArchiveDocument document(
        595, 842, 1200, {u"t", "Writer", 0, {}},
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

TEST_F(ArchiveDocumentFile, PopplerReadsTheTextLayer) {
    const std::string& path = save(twoPages());
    EXPECT_EQ(commandOutput("pdftotext -layout " + path + " - 2>&1"), "AB基金\n\fC\n\f");
    const std::string info = commandOutput("pdfinfo " + path + " 2>&1");
    EXPECT_NE(info.find("Title:           标题 (1)"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    EXPECT_NE(commandOutput("qpdf --check " + path + " 2>&1").find("No syntax or stream"),
              std::string::npos);
}

// A CFF face is embedded as its bare CFF program under a CIDFontType0 font.
TEST_F(ArchiveDocumentFile, EmbedsACffFace) {
    const Glyphs nimbus(system_font::kNimbusCff);
    const std::string& path = save(writeDocument([&nimbus](rk::pdf::ArchiveDocument& document) {
        document.glyphRun(nimbus.font, 200, 1000, nimbus.run(u"Fund 2026", 1000, 200), kBlack);
    }));
    const std::string fonts = commandOutput("pdffonts " + path + " 2>&1");
    EXPECT_NE(fonts.find("CID Type 0C       Identity-H       yes yes yes"), std::string::npos)
        << fonts;
    EXPECT_EQ(commandOutput("pdftotext -layout " + path + " - 2>&1"), "Fund 2026\n\f");
    EXPECT_NE(commandOutput("mutool draw -F txt " + path + " 2>&1").find("Fund 2026"),
              std::string::npos);
    EXPECT_NE(commandOutput("qpdf --check " + path + " 2>&1").find("No syntax or stream"),
              std::string::npos);
}

// More pages than a PDF/A-1 array may hold: the tree keeps every page in order.
TEST_F(ArchiveDocumentFile, KeepsManyPagesInOrder) {
    const Glyphs song(system_font::kSungti);
    constexpr int kPages = 9000;
    const std::string& path = save(writeDocument([&song](rk::pdf::ArchiveDocument& document) {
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

}  // namespace
