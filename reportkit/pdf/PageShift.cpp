#include "reportkit/pdf/PageShift.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <exception>

#include "reportkit/core/Units.h"

namespace rk::pdf {

namespace {

constexpr double kPointsPerMm = 72.0 / kMmPerInch;

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

}  // namespace

ShiftedPdf shiftPages(const std::string& path, double offsetXMm, double offsetYMm) {
    ShiftedPdf shifted;
    try {
        QPDF pdf;
        // What a reader would repair is reported as damage instead of printed.
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.c_str());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (pdf.anyWarnings()) {
            throw DamagedPdf(path + " is damaged");
        }
        if (pages.empty()) {
            throw DamagedPdf(path + " has no pages");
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

}  // namespace rk::pdf
