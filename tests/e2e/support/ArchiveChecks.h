#pragma once
// What an archive copy is checked for: the words of the designed pages, the PDF/A
// identification, the kind and fund account it records, and pages as pictures.
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// Same words on the same pages at the same places (0.01 mm).
void expectSameWords(const std::filesystem::path& pdf, const std::filesystem::path& expected);

// pdfinfo -meta shows the PDF/A-1b identification.
void expectPdfA(const std::filesystem::path& pdf);

// The copy's metadata names its kind and fund account (UTF-8).
void expectRecords(const std::filesystem::path& pdf, const std::string& kind,
                   const std::string& fundAccount);

// Where a page's ink lies, in millimetres from the paper's top left corner.
struct InkBox {
    double leftMm = 0, topMm = 0, rightMm = 0, bottomMm = 0;
    bool empty = true;
};

// The ink of every page, read from pictures poppler renders at 300 dpi (pdftoppm -gray).
std::vector<InkBox> inkBoxes(const std::filesystem::path& pdf);

}  // namespace e2e
