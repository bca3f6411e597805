// The entry of the PDF files module (PdfFiles.h), the one symbol it exports.
#include "reportkit/pdf/PdfFilesTable.h"

extern "C" __attribute__((visibility("default"))) const rk::pdf::PdfFiles* zedi_pdf_files_v1() {
    return &rk::pdf::linkedPdfFiles();
}
