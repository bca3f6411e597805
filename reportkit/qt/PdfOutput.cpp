#include "reportkit/qt/PdfOutput.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <system_error>

#include "reportkit/OutputError.h"
#include "reportkit/core/PageRecording.h"
#include "reportkit/pdf/PropertiesFile.h"
#include "reportkit/qt/ArchivePdfDevice.h"
#include "reportkit/qt/PainterSink.h"
#include "reportkit/qt/PublishedFile.h"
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

// The path goes into the message as the bytes it was given.
[[noreturn]] void cannotWrite(const std::string& path, const std::string& why) {
    throw OutputError("Cannot write the PDF file " + path + ": " + why);
}

// Where a document that replaces path goes: a link's target is replaced, the link stays; and
// only a plain file is replaced (a device or a FIFO under the name is refused).
std::string replacedFile(const std::string& path) {
    std::string target = path;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        cannotWrite(path, S_ISDIR(info.st_mode) ? "Is a directory" : "not a regular file");
    }
    return target;
}

// Qt's own writer: takes everything (pictures behind the values, any glyph Qt can draw).
void paintWithQt(const PageRecording& pages, const Report& report, QIODevice& file,
                 const std::string& path, QPointF offsetMm, const PageBackground* background) {
    QPdfWriter writer(&file);
    writer.setResolution(kPdfDotsPerInch);
    writer.setPageLayout(fullPageLayout(report.page));
    writer.setTitle(QString::fromStdU16String(report.title));
    writer.setCreator(kCreator);
    // PDF/A-1b for the archive: fonts embedded, the identification in its metadata.
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    QPainter painter;
    if (!painter.begin(&writer)) {
        cannotWrite(path, file.errorString().toStdString());
    }
    PainterSink sink(
        painter, [&writer] { writer.newPage(); }, {}, offsetMm, background);
    pages.replay(sink);
    if (!painter.end()) {
        cannotWrite(path, file.errorString().toStdString());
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

// The whole document as a PDF: our own writer's file, or Qt's with the document's properties
// added. path names the file in messages.
std::string render(Report& report, const std::string& path, const std::function<bool()>& cancelled,
                   const std::function<void(int page)>& pageBegun, QPointF offsetMm,
                   const PageBackground* background, bool archiveWriter, RenderResult& result) {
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
    result = Renderer::render(report, pages, measurer);

    std::optional<std::string> archive;
    if (archiveWriter && background == nullptr) {
        archive = paintArchive(pages, report, offsetMm);
    }
    if (archive) {
        return std::move(*archive);
    }
    QByteArray qtPdf;
    QBuffer buffer(&qtPdf);
    buffer.open(QIODevice::WriteOnly);
    paintWithQt(pages, report, buffer, path, offsetMm, background);
    std::string painted = qtPdf.toStdString();
    // Qt's writer has no place for the document's properties: they are added to its file
    // before it reaches the disk.
    if (!report.properties.empty()) {
        try {
            painted = pdf::withProperties(painted, report.properties);
        } catch (const std::exception& error) {
            cannotWrite(path, error.what());
        }
    }
    return painted;
}

RenderResult write(Report& report, const std::string& path, ExistingFile existing,
                   const std::function<bool()>& cancelled,
                   const std::function<void(int page)>& pageBegun, QPointF offsetMm,
                   const PageBackground* background, bool archiveWriter) {
    // The pages go to a file without a name in the target's folder (where the file system has
    // none, a hidden one beside it) that takes the target's name only once the document is
    // complete: a run that fails or is killed half way leaves no partial PDF, and an older
    // document under that name stays whole until it is replaced, or for good when it is not to be
    // replaced. A new document gets the permissions of any new file, a replaced one keeps those of
    // the old. Made before the pages are laid out: a folder that takes no file fails at once.
    std::optional<PublishedFile> file;
    try {
        file.emplace(existing == ExistingFile::Replace ? replacedFile(path) : path);
    } catch (const std::system_error& error) {
        cannotWrite(path, error.code().message());
    }
    RenderResult result;
    const std::string bytes =
        render(report, path, cancelled, pageBegun, offsetMm, background, archiveWriter, result);
    if (bytes.empty()) {
        cannotWrite(path, "nothing was written");
    }
    try {
        file->write(bytes.data(), bytes.size());
        file->publish(existing);
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::file_exists && existing == ExistingFile::Refuse) {
            throw OutputExists("PDF file " + path + " already exists");
        }
        cannotWrite(path, error.code().message());
    }
    return result;
}

std::string localBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

RenderResult writePdf(Report& report, const QString& path, const std::function<bool()>& cancelled,
                      const std::function<void(int page)>& pageBegun, QPointF offsetMm,
                      const PageBackground* background) {
    return write(report, localBytes(path), ExistingFile::Replace, cancelled, pageBegun, offsetMm,
                 background, true);
}

RenderResult writePdf(Report& report, const std::string& path, ExistingFile existing,
                      QPointF offsetMm, const PageBackground* background) {
    return write(report, path, existing, {}, {}, offsetMm, background, true);
}

RenderResult writePdf(Report& report, QFileDevice& file, const std::function<bool()>& cancelled,
                      const std::function<void(int page)>& pageBegun, QPointF offsetMm) {
    const std::string name = "(rendered pages)";
    RenderResult result;
    const std::string bytes =
        render(report, name, cancelled, pageBegun, offsetMm, nullptr, true, result);
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size || !file.flush() ||
        file.error() != QFileDevice::NoError) {
        cannotWrite(name, file.errorString().toStdString());
    }
    return result;
}

RenderResult writePdfWithQtWriter(Report& report, const QString& path) {
    return write(report, localBytes(path), ExistingFile::Replace, {}, {}, {}, nullptr, false);
}

}  // namespace rk::qt
