#pragma once
// A PDF's pages moved on the paper without laying them out again: each page's content is
// wrapped in one translation, everything else of the page stays as it was.
#include <stdexcept>
#include <string>
#include <string_view>

namespace rk::pdf {

// The file is not a PDF, or it is damaged (anything a reader would have to repair).
class DamagedPdf : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ShiftedPdf {
    std::string bytes;  // the whole new file
    int pages = 0;
    std::string digest;      // the page digest (PageDigest.h) of the pages before they moved
    bool encrypted = false;  // the file was encrypted (and opened without a password)
};

// The PDF at path with every page's content moved by offsetXMm to the right and offsetYMm down
// (a printer's correction). The file at path is only read. Throws DamagedPdf.
ShiftedPdf shiftPages(const std::string& path, double offsetXMm, double offsetYMm);
// The same for the PDF held in pdf; name heads the messages. With expectedDigest given, pages
// whose digest (PageDigest.h) differs are refused with DamagedPdf before anything is written.
ShiftedPdf shiftPages(std::string_view pdf, const std::string& name, double offsetXMm,
                      double offsetYMm, std::string_view expectedDigest = {});

}  // namespace rk::pdf
