#pragma once
// What the program does with PDF files it reads back or rewrites (archive copies, reprints,
// earlier output, the properties of Qt's files), through libqpdf. Those functions live in a
// module of their own, loaded by the first run that needs one of them: a run that only writes a
// document never maps the PDF reader and its libraries.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "reportkit/pdf/DocumentProperties.h"
#include "reportkit/pdf/PageShift.h"
#include "reportkit/pdf/PropertiesFile.h"

namespace rk::pdf {

// The functions of PropertiesFile.h, PageDigest.h and PageShift.h that the program calls, as
// the module hands them out. Each behaves, and throws, as the function it stands for.
struct PdfFiles {
    PropertiesRead (*readPropertiesAt)(const std::string& path);
    PropertiesRead (*readPropertiesIn)(const std::string& name, std::FILE* file);
    std::string (*withProperties)(const std::string& pdf, const DocumentProperties& properties);
    std::string (*withPageDigest)(const std::string& pdf);
    ShiftedPdf (*shiftPages)(std::string_view pdf, const std::string& name, double offsetXMm,
                             double offsetYMm, std::string_view expectedDigest);
};

// The name of the function the module hands its table out by.
inline constexpr const char* kPdfFilesEntry = "zedi_pdf_files_v1";

// The module cannot be found or loaded; the message names the file and why.
class PdfFilesUnavailable : public std::runtime_error {
public:
    // reason: the loader's, naming the file.
    explicit PdfFilesUnavailable(const std::string& reason)
        : std::runtime_error("cannot load the PDF reader: " + reason), reason_(reason) {}

    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// The module's functions, loaded on the first call from beside the program (a build tree) or
// from the program's library folder, both found from the program's own path. Throws
// PdfFilesUnavailable, on this and every later call, when the module cannot be loaded.
const PdfFiles& pdfFiles();

// Makes pdfFiles() give these functions instead of loading the module: for a program that has
// them linked in.
void usePdfFiles(const PdfFiles& files);

}  // namespace rk::pdf
