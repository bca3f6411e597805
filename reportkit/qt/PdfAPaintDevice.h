#pragma once
// A paint device that writes PDF/A directly: glyph runs in embedded font subsets (TrueType or
// CFF outlines), and rules. Text lands where Qt's own PDF writer puts it (the same font engines
// place the glyphs). The file goes out as it grows, each page when the next begins. Anything
// else painted on it (pictures, paths, clipping, a character beyond the Basic Multilingual
// Plane, a face without outlines it can embed) marks the document as one for Qt's writer
// instead; a character none of the font's faces holds the page sink has replaced by the geta
// mark before.
#include <QFont>
#include <QPaintDevice>
#include <QSizeF>
#include <memory>
#include <string>

#include "reportkit/pdf/PdfAWriter.h"

namespace rk::qt {

// Reads the face the font resolves to into the process's store of font programs, so that the
// first document does not wait for it. Any thread. The font as the pages' resolution resolves it
// shares its engine with the document's text; at another it costs an engine of its own.
void preparePdfAFont(const QFont& font);

class PdfAPaintDevice : public QPaintDevice {
public:
    // out receives the file's bytes in order.
    PdfAPaintDevice(QSizeF pagePoints, int dotsPerInch, pdf::DocumentInfo info, pdf::ByteSink out);
    ~PdfAPaintDevice() override;
    PdfAPaintDevice(const PdfAPaintDevice&) = delete;
    PdfAPaintDevice& operator=(const PdfAPaintDevice&) = delete;

    QPaintEngine* paintEngine() const override;
    void newPage();
    // True once something was painted that this device does not write.
    bool unsupported() const;
    // Writes the rest of the file, once the painter has ended.
    void finish();

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    QSizeF pagePoints_;
    int dotsPerInch_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace rk::qt
