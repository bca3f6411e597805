#pragma once
// The words of a PDF's text layer as poppler's pdftotext -bbox reads them, with their boxes in
// millimetres from the top left corner of the page.
#include <string>
#include <vector>

namespace test_support {

struct PdfWord {
    int page = 0;      // 1 for the first page
    std::string text;  // UTF-8
    double leftMm = 0, topMm = 0, rightMm = 0, bottomMm = 0;
};

// Every word of the document in reading order, page by page. Throws std::runtime_error with
// what pdftotext said when it cannot read the file.
std::vector<PdfWord> readPdfWords(const std::string& pdfPath);

// The words on this page with exactly this text, in reading order.
std::vector<PdfWord> wordsOnPage(const std::vector<PdfWord>& words, int page,
                                 const std::string& text);

}  // namespace test_support
