#include "reportkit/qt/PdfOutput.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <ctime>
#include <exception>
#include <optional>
#include <string>

#include "reportkit/OutputError.h"
#include "reportkit/core/PageRecording.h"
#include "reportkit/pdf/PropertiesFile.h"
#include "reportkit/qt/ArchivePdfDevice.h"
#include "reportkit/qt/PainterSink.h"
#include "reportkit/qt/QtTextMeasurer.h"

using namespace Qt::StringLiterals;

namespace rk::qt {

namespace {

constexpr int kPdfDotsPerInch = 1200;
const QString kCreator = u"ZediRararCY"_s;

QPageLayout fullPageLayout(const PageSetup& page) {
    const QPageSize size(QSizeF(page.paperWidthMm, page.paperHeightMm), QPageSize::Millimeter,
                         QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

[[noreturn]] void cannotWrite(const QString& path, const QString& why) {
    throw OutputError(u"Cannot write the PDF file %1: %2"_s.arg(path, why).toStdString());
}

// Qt's own writer: takes everything (pictures behind the values, any glyph Qt can draw).
void paintWithQt(const PageRecording& pages, const Report& report, QIODevice& file,
                 const QString& path, QPointF offsetMm, const PageBackground* background) {
    QPdfWriter writer(&file);
    writer.setResolution(kPdfDotsPerInch);
    writer.setPageLayout(fullPageLayout(report.page));
    writer.setTitle(QString::fromStdU16String(report.title));
    writer.setCreator(kCreator);
    // PDF/A-1b for the archive: fonts embedded, the identification in its metadata.
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    QPainter painter;
    if (!painter.begin(&writer)) {
        cannotWrite(path, file.errorString());
    }
    PainterSink sink(
        painter, [&writer] { writer.newPage(); }, {}, offsetMm, background);
    pages.replay(sink);
    if (!painter.end()) {
        cannotWrite(path, file.errorString());
    }
}

// The archive writer: the same painting, written directly. Empty when the pages hold something
// it does not write.
std::optional<std::string> paintArchive(const PageRecording& pages, const Report& report,
                                        QPointF offsetMm) {
    const QSizeF points = fullPageLayout(report.page).pageSize().sizePoints();
    ArchivePdfDevice device(
        points, kPdfDotsPerInch,
        {report.title, kCreator.toStdString(), std::time(nullptr), report.properties});
    QPainter painter;
    if (!painter.begin(&device)) {
        return std::nullopt;
    }
    PainterSink sink(
        painter, [&device] { device.newPage(); }, {}, offsetMm);
    pages.replay(sink);
    painter.end();
    if (device.unsupported()) {
        return std::nullopt;
    }
    return device.finish();
}

// The document into file; path names it in messages.
RenderResult render(Report& report, QIODevice& file, const QString& path,
                    const std::function<bool()>& cancelled,
                    const std::function<void(int page)>& pageBegun, QPointF offsetMm,
                    const PageBackground* background, bool archiveWriter) {
    // Laid out once; the renderer asks between bands, and the page it lays out then is the one
    // after those already finished.
    int pagesReported = 0;
    PageRecording pages([&](int page) {
        if (pageBegun && page > pagesReported) {
            pagesReported = page;
            pageBegun(page);
        }
        return cancelled && cancelled();
    });
    const QtTextMeasurer measurer(kPdfDotsPerInch);
    const RenderResult result = Renderer::render(report, pages, measurer);

    std::optional<std::string> archive;
    if (archiveWriter && background == nullptr) {
        archive = paintArchive(pages, report, offsetMm);
    }
    if (archive) {
        if (file.write(archive->data(), static_cast<qint64>(archive->size())) !=
            static_cast<qint64>(archive->size())) {
            cannotWrite(path, file.errorString());
        }
    } else if (report.properties.empty()) {
        paintWithQt(pages, report, file, path, offsetMm, background);
    } else {
        // Qt's writer has no place for the document's properties: they are added to its file
        // before it reaches the disk.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        paintWithQt(pages, report, buffer, path, offsetMm, background);
        std::string bytes;
        try {
            bytes = pdf::withProperties(buffer.data().toStdString(), report.properties);
        } catch (const std::exception& error) {
            cannotWrite(path, QString::fromUtf8(error.what()));
        }
        if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
            cannotWrite(path, file.errorString());
        }
    }
    return result;
}

RenderResult write(Report& report, const QString& path, const std::function<bool()>& cancelled,
                   const std::function<void(int page)>& pageBegun, QPointF offsetMm,
                   const PageBackground* background, bool archiveWriter) {
    // The pages go to a file without a name in the target's folder (on Linux; elsewhere a
    // hidden temporary one) that takes the target's name only once the document is complete:
    // a run that fails or is killed half way leaves no partial PDF, and an older document under
    // that name stays whole until it is replaced. A new document gets the permissions of any new
    // file, a replaced one keeps those of the old.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        cannotWrite(path, file.errorString());
    }
    const RenderResult result =
        render(report, file, path, cancelled, pageBegun, offsetMm, background, archiveWriter);
    // A write that failed on the way (a full disk) is remembered by the file; commit() writes
    // out the rest and gives the file its name.
    if (file.error() != QFileDevice::NoError || file.size() == 0 || !file.commit()) {
        cannotWrite(path, file.errorString());
    }
    return result;
}

}  // namespace

RenderResult writePdf(Report& report, const QString& path, const std::function<bool()>& cancelled,
                      const std::function<void(int page)>& pageBegun, QPointF offsetMm,
                      const PageBackground* background) {
    return write(report, path, cancelled, pageBegun, offsetMm, background, true);
}

RenderResult writePdf(Report& report, QFileDevice& file, const std::function<bool()>& cancelled,
                      const std::function<void(int page)>& pageBegun, QPointF offsetMm) {
    const QString name = u"(rendered pages)"_s;
    const RenderResult result =
        render(report, file, name, cancelled, pageBegun, offsetMm, nullptr, true);
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        cannotWrite(name, file.errorString());
    }
    return result;
}

RenderResult writePdfWithQtWriter(Report& report, const QString& path) {
    return write(report, path, {}, {}, {}, nullptr, false);
}

}  // namespace rk::qt
