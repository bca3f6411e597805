#include "reportkit/qt/PdfOutput.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "office/Message.h"
#include "office/PublishedFile.h"
#include "reportkit/OutputError.h"
#include "reportkit/pdf/PdfFiles.h"
#include "reportkit/qt/PainterSink.h"
#include "reportkit/qt/PdfAPaintDevice.h"
#include "reportkit/qt/QtTextMeasurer.h"

using namespace Qt::StringLiterals;

namespace rk::qt {

namespace {

constexpr int kPdfDotsPerInch = 1200;
const QString kCreator = u"ZediRararCY"_s;

// The paper's size in points as it is, not whole points: A4 is 595.276 x 841.89 pt. A page box
// of 595 x 842 is not the paper: the spooler's filter centres it on the real sheet, moving every
// value, and a printer that scales by default ("auto") shrinks a page taller than its paper onto
// the printable area. The size is cut to the PDF's four decimals, never rounded up, so that the
// page is never the least bit larger than the paper either.
QSizeF pagePoints(const PageSetup& page) {
    constexpr double kPointsPerMm = 72.0 / kMmPerInch;
    constexpr double kPdfDecimals = 1e4;
    const auto points = [](double mm) {
        return std::floor(mm * kPointsPerMm * kPdfDecimals) / kPdfDecimals;
    };
    return {points(page.paperWidthMm), points(page.paperHeightMm)};
}

QPageLayout fullPageLayout(const PageSetup& page) {
    const QPageSize size(QSizeF(page.paperWidthMm, page.paperHeightMm), QPageSize::Millimeter,
                         QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// The path goes into the message as the bytes it was given.
[[noreturn]] void cannotWrite(const std::string& path, const std::string& why) {
    throw OutputError(OutputFault::PdfNotWritable, {path, why},
                      "Cannot write the PDF file " + path + ": " + why);
}

// Where a document that replaces path goes: path itself; only a plain file or a link is
// replaced (a device or a FIFO under the name is refused).
std::string replacedFile(const std::string& path) {
    // A link at the name is not followed: the new file takes the link's place.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        cannotWrite(path, S_ISDIR(info.st_mode) ? "Is a directory" : "not a regular file");
    }
    return path;
}

// Between bands: the page being laid out is told to pageBegun (once each, over both renderings
// of a document that goes to Qt's writer), and the rendering stops on a cancel, a failed write,
// or stop.
class BandCheck {
public:
    BandCheck(const std::function<bool()>& cancelled, const std::function<void(int)>& pageBegun)
        : cancelled_(cancelled), pageBegun_(pageBegun) {}

    std::function<bool()> forSink(const PainterSink*& sink, const QFileDevice& file,
                                  std::function<bool()> stop = {}) {
        return [this, &sink, &file, stop = std::move(stop)] {
            const int page = sink->pagesBegun() + 1;
            if (pageBegun_ && page > pagesReported_) {
                pagesReported_ = page;
                pageBegun_(page);
            }
            return (cancelled_ && cancelled_()) || file.error() != QFileDevice::NoError ||
                   (stop && stop());
        };
    }

private:
    const std::function<bool()>& cancelled_;
    const std::function<void(int)>& pageBegun_;
    int pagesReported_ = 0;
};

// Qt's own writer: takes everything (pictures behind the values, any glyph Qt can draw).
// out is file itself or a buffer for it.
RenderResult renderWithQt(Report& report, QIODevice& out, const QFileDevice& file,
                          const std::string& path, const TextMeasurer& measurer, BandCheck& check,
                          QPointF offsetMm, const PageBackground* background) {
    QPdfWriter writer(&out);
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
    const PainterSink* self = nullptr;
    PainterSink sink(
        painter, [&writer] { writer.newPage(); }, check.forSink(self, file), offsetMm, background);
    self = &sink;
    const RenderResult result = Renderer::render(report, sink, measurer);
    if (!painter.end()) {
        cannotWrite(path, file.errorString().toStdString());
    }
    return result;
}

// The PDF/A writer: the same painting, written directly into file page by page. Empty when
// the pages hold something it does not write; the rendering then stops at the next band and
// what was written is of no use.
std::optional<RenderResult> renderWithPdfAWriter(Report& report, QFileDevice& file,
                                                 const TextMeasurer& measurer, BandCheck& check,
                                                 QPointF offsetMm) {
    const QSizeF points = pagePoints(report.page);
    PdfAPaintDevice device(
        points, kPdfDotsPerInch,
        {report.title, kCreator.toStdString(), std::time(nullptr), report.properties},
        [&file](std::string_view bytes) {
            // A failed write is remembered by the file and stops the
            // rendering at the next band.
            if (file.error() == QFileDevice::NoError) {
                file.write(bytes.data(), static_cast<qint64>(bytes.size()));
            }
        });
    QPainter painter;
    if (!painter.begin(&device)) {
        return std::nullopt;
    }
    const PainterSink* self = nullptr;
    PainterSink sink(
        painter, [&device] { device.newPage(); },
        check.forSink(self, file, [&device] { return device.unsupported(); }), offsetMm);
    self = &sink;
    const RenderResult result = Renderer::render(report, sink, measurer);
    painter.end();
    if (device.unsupported()) {
        return std::nullopt;
    }
    device.finish();
    return result;
}

// The document into file, from where it stands; path names it in messages. A document the
// PDF/A writer gave up on part way is written again by Qt's writer into the file restart
// gives, which holds nothing of the first attempt. Empty when a write failed (the file says
// why).
std::optional<RenderResult> render(Report& report, QFileDevice& file,
                                   const std::function<QFileDevice&()>& restart,
                                   const std::string& path, const std::function<bool()>& cancelled,
                                   const std::function<void(int page)>& pageBegun, QPointF offsetMm,
                                   const PageBackground* background, bool archiveWriter) {
    // Each writer takes the pages as they are laid out, so that nothing of the document but
    // the page at hand is held. A document the PDF/A writer cannot take is laid out once more
    // for Qt's writer.
    BandCheck check(cancelled, pageBegun);
    const QtTextMeasurer measurer(kPdfDotsPerInch);
    QFileDevice* out = &file;
    std::optional<RenderResult> result;
    if (archiveWriter && background == nullptr) {
        result = renderWithPdfAWriter(report, *out, measurer, check, offsetMm);
        if (!result && out->error() == QFileDevice::NoError) {
            out = &restart();
        }
    }
    if (!result && out->error() == QFileDevice::NoError && report.properties.empty()) {
        result = renderWithQt(report, *out, *out, path, measurer, check, offsetMm, background);
    } else if (!result && out->error() == QFileDevice::NoError) {
        // Qt's writer has no place for the document's properties: they are added to its file
        // before it reaches the disk.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        result = renderWithQt(report, buffer, *out, path, measurer, check, offsetMm, background);
        std::string bytes;
        try {
            bytes = pdf::pdfFiles().withProperties(buffer.data().toStdString(), report.properties);
        } catch (const std::exception& error) {
            cannotWrite(path, error.what());
        }
        if (out->write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
            cannotWrite(path, out->errorString().toStdString());
        }
    }
    if (out->error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return result;
}

RenderResult write(Report& report, const std::string& path, ExistingFile existing,
                   const std::function<bool()>& cancelled,
                   const std::function<void(int page)>& pageBegun, QPointF offsetMm,
                   const PageBackground* background, bool archiveWriter,
                   unsigned newFileMode = kCustomerFileMode) {
    // The pages go to a file without a name in the target's folder (where the file system has
    // none, a hidden one beside it) that takes the target's name only once the document is
    // complete: a run that fails or is killed half way leaves no partial PDF, and an older
    // document under that name stays whole until it is replaced, or for good when it is not to be
    // replaced. The document is always a new file of this run's with newFileMode, whatever stood
    // under the name (a link is replaced, never followed). Made before the pages are laid out: a
    // folder that takes no file fails at once.
    std::optional<PublishedFile> published;
    try {
        published.emplace(existing == ExistingFile::Replace ? replacedFile(path) : path,
                          newFileMode);
    } catch (const std::system_error& error) {
        cannotWrite(path, zedi::systemErrorText(error.code().value()));
    }
    QFile file;
    if (!file.open(published->descriptor(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::DontCloseHandle)) {
        cannotWrite(path, file.errorString().toStdString());
    }
    // A document the PDF/A writer gives up on is written anew from the file's start.
    auto restart = [&]() -> QFileDevice& {
        if (!file.seek(0) || !file.resize(0)) {
            cannotWrite(path, file.errorString().toStdString());
        }
        return file;
    };
    const std::optional<RenderResult> result = render(
        report, file, restart, path, cancelled, pageBegun, offsetMm, background, archiveWriter);
    // A write that failed on the way (a full disk) is remembered by the file.
    if (!result || !file.flush() || file.error() != QFileDevice::NoError) {
        cannotWrite(path, file.errorString().toStdString());
    }
    if (file.size() == 0) {
        cannotWrite(path, "nothing was written");
    }
    file.close();
    try {
        published->publish(existing);
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::file_exists && existing == ExistingFile::Refuse) {
            throw OutputExists(OutputFault::PdfExists, {path},
                               "PDF file " + path + " already exists");
        }
        cannotWrite(path, zedi::systemErrorText(error.code().value()));
    }
    return *result;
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
                      QPointF offsetMm, const PageBackground* background, unsigned newFileMode) {
    return write(report, path, existing, {}, {}, offsetMm, background, true, newFileMode);
}

RenderResult writePdf(Report& report, QFileDevice& file, const std::function<bool()>& cancelled,
                      const std::function<void(int page)>& pageBegun, QPointF offsetMm) {
    const std::string name = "(rendered pages)";
    // A document the PDF/A writer gives up on is written anew from where this one began.
    const qint64 start = file.pos();
    auto restart = [&]() -> QFileDevice& {
        if (!file.seek(start) || !file.resize(start)) {
            cannotWrite(name, file.errorString().toStdString());
        }
        return file;
    };
    const std::optional<RenderResult> result =
        render(report, file, restart, name, cancelled, pageBegun, offsetMm, nullptr, true);
    if (!result || !file.flush() || file.error() != QFileDevice::NoError) {
        cannotWrite(name, file.errorString().toStdString());
    }
    return *result;
}

void preparePdfFont(const FontSpec& face) {
    // Resolved as the pages are measured, so that the document's text uses this font engine
    // rather than another of its own.
    preparePdfAFont(QtTextMeasurer(kPdfDotsPerInch).resolvedFont(face));
}

RenderResult writePdfWithQtWriter(Report& report, const QString& path) {
    return write(report, localBytes(path), ExistingFile::Replace, {}, {}, {}, nullptr, false);
}

}  // namespace rk::qt
