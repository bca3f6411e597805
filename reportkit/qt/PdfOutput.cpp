#include "reportkit/qt/PdfOutput.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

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

[[noreturn]] void cannotWrite(const QString& path, const QString& why) {
    throw OutputError(u"Cannot write the PDF file %1: %2"_s.arg(path, why).toStdString());
}

}  // namespace

RenderResult writePdf(Report& report, const QString& path, const std::function<bool()>& cancelled,
                      const std::function<void(int page)>& pageBegun, QPointF offsetMm,
                      const PageBackground* background) {
    // The pages go to a file without a name in the target's folder (on Linux; elsewhere a
    // hidden temporary one) that takes the target's name only once the document is complete:
    // a run that fails or is killed half way leaves no partial PDF, and an older document under
    // that name stays whole until it is replaced. A new document gets the permissions of any new
    // file, a replaced one keeps those of the old.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        cannotWrite(path, file.errorString());
    }
    RenderResult result;
    {
        QPdfWriter writer(&file);
        writer.setResolution(kPdfDotsPerInch);
        writer.setPageLayout(fullPageLayout(report.page));
        writer.setTitle(QString::fromStdU16String(report.title));
        writer.setCreator(u"ZediRararCY"_s);
        // PDF/A-1b for the archive: fonts embedded, the identification in its metadata.
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);

        QPainter painter;
        if (!painter.begin(&writer)) {
            cannotWrite(path, file.errorString());
        }
        // The renderer asks between bands; the page it lays out then is the one after those
        // already written (a page is written once it is finished).
        int pagesReported = 0;
        PainterSink sink(
            painter, &writer,
            [&] {
                const int page = sink.pagesBegun() + 1;
                if (pageBegun && page > pagesReported) {
                    pagesReported = page;
                    pageBegun(page);
                }
                return cancelled && cancelled();
            },
            offsetMm, background);
        const QtTextMeasurer measurer(kPdfDotsPerInch);
        try {
            result = Renderer::render(report, sink, measurer);
        } catch (...) {
            painter.end();
            throw;
        }
        if (!painter.end()) {
            cannotWrite(path, file.errorString());
        }
    }
    // A write that failed on the way (a full disk) is remembered by the file; commit() writes
    // out the rest and gives the file its name.
    if (file.error() != QFileDevice::NoError || file.size() == 0 || !file.commit()) {
        cannotWrite(path, file.errorString());
    }
    return result;
}

}  // namespace rk::qt
