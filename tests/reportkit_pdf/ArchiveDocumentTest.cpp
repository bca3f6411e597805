// The file's structure: every cross-reference entry finds its object, the PDF/A parts are in
// place, and poppler reads the text layer back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "TinyFont.h"
#include "reportkit/pdf/ArchiveDocument.h"

namespace {

std::shared_ptr<const rk::pdf::TrueTypeFont> tinyFont() {
    return std::make_shared<const rk::pdf::TrueTypeFont>(tiny_font::sourceOf(tiny_font::tables()));
}

// Two pages: "AB" with a bold overprint left out of the text layer, then "C" and a rule.
std::string twoPages() {
    const auto font = tinyFont();
    rk::pdf::ArchiveDocument document(595, 842, 1200, {u"标题 (1)", "Writer", 1'700'000'000, {}});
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
    // The widths in thousandths of the em: 1024 of 2048 units.
    EXPECT_NE(file.find("1 [500]"), std::string::npos);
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

}  // namespace
