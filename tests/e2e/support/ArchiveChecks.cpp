/*
 * Checks finished PDFs by reading them back: their words and positions against an expected PDF,
 * the PDF/A claim in their metadata, their recorded properties, and where ink lies on each page.
 * The expect functions report through GoogleTest, and a failed ASSERT in them leaves only the
 * helper, so the calling test runs on unless it checks for failures. The ink boxes come from
 * rendering the pages with pdftoppm into the PDF's own folder, which must therefore be writable,
 * and measuring each image before deleting it.
 */
#include "ArchiveChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "PdfWords.h"
#include "ProgramRun.h"
#include "reportkit/pdf/PropertiesFile.h"

namespace e2e {

namespace fs = std::filesystem;

void expectSameWords(const fs::path& pdf, const fs::path& expected) {
    const auto a = test_support::readPdfWords(pdf.string());
    const auto b = test_support::readPdfWords(expected.string());
    // Two PDFs without words would otherwise compare equal. The sizes must match too before the
    // loop uses one index for both.
    ASSERT_FALSE(b.empty());
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_EQ(a[i].page, b[i].page);
        EXPECT_NEAR(a[i].leftMm, b[i].leftMm, 0.01) << a[i].text;
        EXPECT_NEAR(a[i].topMm, b[i].topMm, 0.01) << a[i].text;
    }
}

void expectPdfA(const fs::path& pdf) {
    const auto meta = shellOutput("pdfinfo -meta " + shellWord(pdf.string()) + " 2>/dev/null");
    ASSERT_TRUE(meta) << pdf;
    // XMP may hold the value as an element (pdfaid:part>1) or as an attribute (pdfaid:part="1");
    // both match.
    EXPECT_TRUE(std::regex_search(*meta, std::regex(R"(pdfaid:part(>|=['"])1)"))) << *meta;
    EXPECT_TRUE(std::regex_search(*meta, std::regex(R"(pdfaid:conformance(>|=['"])B)"))) << *meta;
}

void expectRecords(const fs::path& pdf, const std::string& kind, const std::string& fundAccount) {
    const rk::pdf::PropertiesRead read = rk::pdf::readProperties(pdf.string());
    ASSERT_TRUE(read.readable) << read.error;
    const std::map<std::string, std::string> expected = {{"kind", kind},
                                                         {"fund_account", fundAccount}};
    // Properties other than these two are not looked at.
    for (const auto& [name, value] : expected) {
        const auto found = read.properties.find(name);
        ASSERT_NE(found, read.properties.end()) << name;
        EXPECT_EQ(found->second, value) << name;
    }
}

namespace {

constexpr int kDotsPerInch = 300;
constexpr double kMmPerDot = 25.4 / kDotsPerInch;

// One grey page of pdftoppm's output (binary PGM, 8 bits).
InkBox inkOf(const fs::path& pgm) {
    std::ifstream in(pgm, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    in >> magic >> width >> height >> maximum;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more could
    // swallow pixels whose values look like whitespace.
    in.get();
    InkBox box;
    if (magic != "P5" || maximum != 255) {
        ADD_FAILURE() << pgm << " is not an 8-bit PGM";
        return box;
    }
    std::string row(static_cast<std::size_t>(width), '\0');
    // Starting values outside the page let the first dark dot set all four edges; right stays -1
    // on a blank page.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height && in.read(row.data(), width); ++y) {
        for (int x = 0; x < width; ++x) {
            // Without the cast, a signed char would turn white (255) into -1 and count it as ink.
            if (static_cast<unsigned char>(row[static_cast<std::size_t>(x)]) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return box;
    }
    // The far edges take one dot more to include the last dot's own width: ink in columns 300 to
    // 599 spans 25.4 mm to 50.8 mm.
    box = {left * kMmPerDot, top * kMmPerDot, (right + 1) * kMmPerDot, (bottom + 1) * kMmPerDot,
           false};
    return box;
}

}  // namespace

std::vector<InkBox> inkBoxes(const fs::path& pdf) {
    const fs::path prefix = pdf.parent_path() / (pdf.filename().string() + ".page");
    std::vector<InkBox> boxes;
    if (!shellOutput("pdftoppm -r " + std::to_string(kDotsPerInch) + " -gray " +
                     shellWord(pdf.string()) + " " + shellWord(prefix.string()))) {
        ADD_FAILURE() << "pdftoppm cannot read " << pdf;
        return boxes;
    }
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(pdf.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix.filename().string() + "-", 0) == 0 && name.ends_with(".pgm")) {
            pages.push_back(entry.path());
        }
    }
    // Directory order is unspecified. pdftoppm pads page numbers with zeros to one width, so
    // sorting by name gives page order.
    std::sort(pages.begin(), pages.end());
    for (const fs::path& page : pages) {
        boxes.push_back(inkOf(page));
        fs::remove(page);
    }
    return boxes;
}

}  // namespace e2e
