#include "reportkit/qt/PainterSink.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QString>

#include "reportkit/qt/Fonts.h"

namespace rk::qt {

namespace {
constexpr double kMmPerInch = 25.4;
}

PainterSink::PainterSink(QPainter& painter, QPagedPaintDevice* pages,
                         std::function<bool()> cancelled)
    : painter_(painter),
      pages_(pages),
      cancelled_(std::move(cancelled)),
      dotsPerMm_(painter.device()->logicalDpiX() / kMmPerInch) {
    painter_.setPen(Qt::black);
    painter_.setRenderHint(QPainter::TextAntialiasing);
}

void PainterSink::beginPage(int) {
    if (pagesBegun_ > 0 && pages_ != nullptr) {
        pages_->newPage();
    }
    ++pagesBegun_;
}

void PainterSink::endPage() {}

bool PainterSink::cancelled() const {
    return cancelled_ && cancelled_();
}

void PainterSink::selectFont(const FontSpec& face) {
    if (haveFont_ && face == currentSpec_) {
        return;
    }
    const QFont font(toQFont(face), painter_.device());
    painter_.setFont(font);
    currentAscent_ = QFontMetricsF(font, painter_.device()).ascent();
    currentSpec_ = face;
    haveFont_ = true;
}

void PainterSink::drawText(const TextItem& item) {
    if (item.text.empty()) {
        return;
    }
    selectFont(item.font);
    // The line's top is given; the baseline lies one ascent below it. The renderer has already
    // applied the alignment, so the text starts exactly at textLeftMm.
    const QPointF baseline(item.textLeftMm * dotsPerMm_,
                           item.lineTopMm * dotsPerMm_ + currentAscent_);
    painter_.drawText(baseline, QString::fromStdU16String(item.text));
}

}  // namespace rk::qt
