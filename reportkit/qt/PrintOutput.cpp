#include "reportkit/qt/PrintOutput.h"

#include <QTemporaryDir>

#include "reportkit/OutputError.h"
#include "reportkit/qt/CupsSubmit.h"
#include "reportkit/qt/PdfOutput.h"
#include "reportkit/qt/PrintProgress.h"

using namespace Qt::StringLiterals;

namespace rk::qt {

std::string defaultDestinationName() {
    return CupsDestination::findDefault().name();
}

void printReport(Report& report, const PrintTarget& target) {
    // Asked first, so that a missing printer is reported before any page is rendered.
    CupsDestination printer = target.destination ? CupsDestination::findNamed(*target.destination)
                                                 : CupsDestination::findDefault();
    const DestinationTuning tuning =
        target.tuningFor ? target.tuningFor(printer.name()) : DestinationTuning{};
    const std::optional<std::string> tray = target.inputSlot ? target.inputSlot : tuning.inputSlot;
    if (tray && target.warn) {
        if (const std::optional<std::string> warning = printer.unlistedTray(*tray)) {
            target.warn(*warning);
        }
    }

    // The spooler is handed the same PDF the PDF output writes: one rendering path for paper
    // and file, positions from the paper edge.
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        throw OutputError("cannot print: no temporary folder for the pages: " +
                          folder.errorString().toStdString());
    }
    const QString pages = folder.filePath(u"pages.pdf"_s);
    const QString title = QString::fromStdU16String(report.title);

    RenderResult rendered;
    {
        PrintProgress progress(title);
        rendered = writePdf(
            report, pages, [&progress] { return progress.cancelled(); },
            [&progress](int page) { progress.setPage(page); },
            QPointF(tuning.offsetXMm, tuning.offsetYMm));
    }
    // Nothing printed (the report declined, or Cancel came before the first page): no job, so
    // no blank sheet either.
    if (rendered.pages == 0) {
        return;
    }
    printer.submitPdf(pages, title.toStdString(), tray);
}

}  // namespace rk::qt
