#pragma once
// The PDF files functions of a program or module that links them.
#include "reportkit/pdf/PdfFiles.h"

namespace rk::pdf {

// The functions themselves, as the module hands them out.
const PdfFiles& linkedPdfFiles();

}  // namespace rk::pdf
