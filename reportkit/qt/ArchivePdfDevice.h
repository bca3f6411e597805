#pragma once
// A paint device that writes PDF/A directly: glyph runs in embedded TrueType subsets whose
// glyph outlines are compressed once per process, and rules. Text lands where Qt's own PDF
// writer puts it (the same font engines place the glyphs). Anything else painted on it
// (pictures, paths, clipping, a face without TrueType outlines, a character none of the font's
// faces holds, which the page sink has replaced by the geta mark before) marks the document as
// one for Qt's writer instead.
#include <QFont>
#include <QPaintDevice>
#include <QSizeF>
#include <memory>
#include <string>

#include "reportkit/pdf/ArchiveDocument.h"

namespace rk::qt {

// Reads the face the font resolves to into the process's store of font programs, so that the
// first document does not wait for it. Any thread.
void prepareArchiveFont(const QFont& font);

class ArchivePdfDevice : public QPaintDevice {
public:
    ArchivePdfDevice(QSizeF pagePoints, int dotsPerInch, pdf::DocumentInfo info);
    ~ArchivePdfDevice() override;
    ArchivePdfDevice(const ArchivePdfDevice&) = delete;
    ArchivePdfDevice& operator=(const ArchivePdfDevice&) = delete;

    QPaintEngine* paintEngine() const override;
    void newPage();
    // True once something was painted that this device does not write.
    bool unsupported() const;
    // The whole file, once the painter has ended.
    std::string finish();

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    QSizeF pagePoints_;
    int dotsPerInch_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace rk::qt
