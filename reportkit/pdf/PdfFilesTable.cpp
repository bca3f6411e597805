// The table of the PDF files module: the functions that need libqpdf, handed out by one entry
// that the program looks up once it has loaded the module.
#include "reportkit/pdf/PdfFilesTable.h"

#include "reportkit/pdf/PageDigest.h"

namespace rk::pdf {

namespace {

PropertiesRead readPropertiesAt(const std::string& path) {
    return readProperties(path);
}

PropertiesRead readPropertiesIn(const std::string& name, std::FILE* file) {
    return readProperties(name, file);
}

ShiftedPdf shiftPagesIn(std::string_view pdf, const std::string& name, double offsetXMm,
                        double offsetYMm, std::string_view expectedDigest) {
    return shiftPages(pdf, name, offsetXMm, offsetYMm, expectedDigest);
}

constexpr PdfFiles kTable{readPropertiesAt, readPropertiesIn, withProperties, withPageDigest,
                          shiftPagesIn};

}  // namespace

const PdfFiles& linkedPdfFiles() {
    return kTable;
}

}  // namespace rk::pdf
