#pragma once
// PDF/A-1b conformance as Apache PDFBox's Preflight judges it (Debian libpdfbox2-java), several
// files in one Java start.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// For each file, the violations the validator found (none: the file is valid PDF/A-1b).
using PdfAVerdicts = std::map<std::string, std::vector<std::string>>;

// Why no validator can run here (java or the jars missing), or nothing when one can.
std::optional<std::string> pdfAValidatorMissing();

// Validates the files. Throws std::runtime_error when the validator could not be run or said
// nothing about a file.
PdfAVerdicts validatePdfA(const std::vector<std::string>& pdfPaths);

}  // namespace test_support
