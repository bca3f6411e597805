#include "reportkit/pdf/PageShift.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <exception>

#include "reportkit/core/Units.h"
#include "reportkit/pdf/PageDigest.h"

namespace rk::pdf {

namespace {

constexpr double kPointsPerMm = 72.0 / kMmPerInch;

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// The pages of pdf moved, read from path (or from memory when pdf is given; path then only
// names it).
ShiftedPdf shift(const std::string& path, const std::string_view* pdfBytes, double offsetXMm,
                 double offsetYMm, std::string_view expectedDigest = {}) {
    ShiftedPdf shifted;
    try {
        QPDF pdf;
        // What a reader would repair is reported as damage instead of printed.
        pdf.setSuppressWarnings(true);
        if (pdfBytes != nullptr) {
            pdf.processMemoryFile(path.c_str(), pdfBytes->data(), pdfBytes->size());
        } else {
            pdf.processFile(path.c_str());
        }
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (pdf.anyWarnings()) {
            throw DamagedPdf(path + " is damaged");
        }
        if (pages.empty()) {
            throw DamagedPdf(path + " has no pages");
        }
        shifted.encrypted = pdf.isEncrypted();
        // Taken from the pages as they go out, before they are moved.
        shifted.digest = pageDigest(pdf);
        if (!expectedDigest.empty() && shifted.digest != expectedDigest) {
            throw DamagedPdf(path +
                             " was changed after it was archived: its pages do not match their "
                             "digest");
        }
        // PDF space runs up from the bottom of the page: down on paper is a negative y.
        const std::string translation = "q 1 0 0 1 " + number(offsetXMm * kPointsPerMm) + " " +
                                        number(-offsetYMm * kPointsPerMm) + " cm\n";
        if (offsetXMm != 0 || offsetYMm != 0) {
            for (QPDFPageObjectHelper& page : pages) {
                page.addPageContents(pdf.newStream(translation), true);
                page.addPageContents(pdf.newStream(std::string("\nQ\n")), false);
            }
        }
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // The page's own streams go out as they came in: nothing of them is decoded or redone.
        writer.setStreamDataMode(qpdf_s_preserve);
        // PDF/A-1 wants an end of line before every endstream; the page streams come in without.
        writer.setNewlineBeforeEndstream(true);
        writer.write();
        if (pdf.anyWarnings()) {
            throw DamagedPdf(path + " is damaged");
        }
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        shifted.bytes.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
        shifted.pages = static_cast<int>(pages.size());
    } catch (const DamagedPdf&) {
        throw;
    } catch (const std::exception& error) {
        throw DamagedPdf(path + " is not a readable PDF file: " + error.what());
    }
    return shifted;
}

}  // namespace

ShiftedPdf shiftPages(const std::string& path, double offsetXMm, double offsetYMm) {
    return shift(path, nullptr, offsetXMm, offsetYMm);
}

ShiftedPdf shiftPages(std::string_view pdf, const std::string& name, double offsetXMm,
                      double offsetYMm, std::string_view expectedDigest) {
    return shift(name, &pdf, offsetXMm, offsetYMm, expectedDigest);
}

}  // namespace rk::pdf
