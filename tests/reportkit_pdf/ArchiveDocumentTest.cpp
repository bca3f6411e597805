// The file's structure: every cross-reference entry finds its object, the PDF/A parts are in
// place, and poppler reads the text layer back.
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

#include "TinyFont.h"
#include "reportkit/pdf/ArchiveDocument.h"

namespace {

std::shared_ptr<const rk::pdf::TrueTypeFont> tinyFont() {
    return std::make_shared<const rk::pdf::TrueTypeFont>(tiny_font::sourceOf(tiny_font::tables()));
}

// Two pages: "AB" with a bold overprint left out of the text layer, then "C" and a rule.
std::string twoPages() {
    const auto font = tinyFont();
    rk::pdf::ArchiveDocument document(595, 842, 1200, {u"标题 (1)", "Writer", 1'700'000'000});
    const rk::pdf::Rgb black;
    document.glyphRun(font, 200, 1000, {{1, 1000, u"A"}, {3, 1100, u"B"}}, black);
    document.glyphRun(font, 200, 1000, {{1, 990, u"A"}, {3, 1090, u"B"}}, black, true);
    document.beginPage();
    document.glyphRun(font, 200, 2000, {{2, 1000, u"C"}}, black);
    document.line(100, 100, 2000, 100, 4, black, true);
    return document.finish();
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
    // The widths in thousandths of the em: 1024 of 2048 units the commonest, the default.
    EXPECT_NE(file.find("/DW 500 /W [2 [1000 250]]"), std::string::npos);
}

TEST(ArchiveDocument, PopplerReadsTheTextLayer) {
    const std::string path = testing::TempDir() + "archive-document-test.pdf";
    std::ofstream(path, std::ios::binary) << twoPages();
    EXPECT_EQ(commandOutput("pdftotext -layout " + path + " - 2>&1"), "AB\n\fC\n\f");
    const std::string info = commandOutput("pdfinfo " + path + " 2>&1");
    EXPECT_NE(info.find("Title:           标题 (1)"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    std::remove(path.c_str());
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
TEST(ArchiveDocument, WritesOnlyWhatReachesThePage) {
    const auto font = tinyFont();
    rk::pdf::ArchiveDocument document(595, 842, 1200, {u"Wide", "Writer", 1'700'000'000});
    const double pageWidthDots = 595.0 / 72 * 1200;
    const rk::pdf::Rgb black;
    // Glyph 1 is half an em: 100 dots at 200 dots a line.
    const auto row = [](double start, std::size_t count) {
        std::vector<rk::pdf::PlacedGlyph> glyphs;
        for (std::size_t i = 0; i < count; ++i) {
            glyphs.push_back({1, start + 100.0 * static_cast<double>(i), u"A"});
        }
        return glyphs;
    };
    const auto onPage = [&](double start, std::size_t count) {
        std::size_t inside = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double x = start + 100.0 * static_cast<double>(i);
            inside += x + 100 >= 0 && x <= pageWidthDots ? 1 : 0;
        }
        return inside;
    };
    document.glyphRun(font, 200, 1000, row(1000, 40000), black);
    document.glyphRun(font, 200, 3000, row(-5000, 200), black);
    document.glyphRun(font, 200, 50000, row(1000, 10), black);
    document.line(-100000, 5000, 100000, 5000, 4, black, true);
    document.line(-100000, -100000, -90000, -100000, 4, black, true);
    const std::string file = document.finish();
    const std::string content = pageContent(file);
    ASSERT_FALSE(content.empty());

    for (const double number : numbersIn(content)) {
        EXPECT_LE(std::abs(number), 32767) << content.substr(0, 2000);
    }
    EXPECT_EQ(occurrences(content, "0001"), onPage(1000, 40000) + onPage(-5000, 200));
    EXPECT_EQ(occurrences(content, " Tm\n"), 2U) << "the run below the page is left out";
    EXPECT_EQ(occurrences(content, " l S\n"), 1U) << "the rule beside the page is left out";
    EXPECT_NE(content.find(" 5000 m "), std::string::npos) << content;

    const std::string path = testing::TempDir() + "archive-document-wide.pdf";
    std::ofstream(path, std::ios::binary) << file;
    const std::string text = commandOutput("pdftotext " + path + " - 2>&1");
    EXPECT_EQ(occurrences(text, "A"), onPage(1000, 40000) + onPage(-5000, 200)) << text;
    EXPECT_EQ(commandOutput("qpdf --check " + path + " >/dev/null 2>&1; echo $?"), "0\n");
    std::remove(path.c_str());
}

}  // namespace
