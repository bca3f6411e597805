#include "reportkit/qt/PdfOutput.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "reportkit/OutputError.h"
#include "reportkit/qt/PainterSink.h"
#include "reportkit/qt/QtTextMeasurer.h"

using namespace Qt::StringLiterals;

namespace rk::qt {

namespace {

constexpr int kPdfDotsPerInch = 1200;

QPageLayout fullPageLayout(const PageSetup& page) {
    const QPageSize size(QSizeF(page.paperWidthMm, page.paperHeightMm), QPageSize::Millimeter,
                         QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

[[noreturn]] void cannotWrite(const QString& path) {
    throw OutputError(u"Cannot write the PDF file %1"_s.arg(path).toStdString());
}

}  // namespace

RenderResult writePdf(Report& report, const QString& path, const std::function<bool()>& cancelled,
                      const std::function<void(int page)>& pageBegun) {
    RenderResult result;
    {
        QPdfWriter writer(path);
        writer.setResolution(kPdfDotsPerInch);
        writer.setPageLayout(fullPageLayout(report.page));
        writer.setTitle(QString::fromStdU16String(report.title));
        writer.setCreator(u"ZediRararCY"_s);

        QPainter painter;
        if (!painter.begin(&writer)) {
            cannotWrite(path);
        }
        // The renderer asks between bands; that is also where a new page becomes known.
        int pagesReported = 0;
        PainterSink sink(painter, &writer, [&] {
            if (pageBegun && sink.pagesBegun() > pagesReported) {
                pagesReported = sink.pagesBegun();
                pageBegun(pagesReported);
            }
            return cancelled && cancelled();
        });
        const QtTextMeasurer measurer(kPdfDotsPerInch);
        try {
            result = Renderer::render(report, sink, measurer);
        } catch (...) {
            painter.end();
            throw;
        }
        if (!painter.end()) {
            cannotWrite(path);
        }
    }
    const QFileInfo written(path);
    if (!written.isFile() || written.size() == 0) {
        cannotWrite(path);
    }
    return result;
}

}  // namespace rk::qt
