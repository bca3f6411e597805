#include "reportkit/qt/PainterSink.h"

#include <QFontMetricsF>
#include <QPen>
#include <QString>

#include "reportkit/core/Units.h"
#include "reportkit/qt/Fonts.h"
#include "reportkit/qt/PageBackground.h"

namespace rk::qt {

PainterSink::PainterSink(QPainter& painter, std::function<void()> newPage,
                         std::function<bool()> cancelled, QPointF offsetMm,
                         const PageBackground* background)
    : painter_(painter),
      newPage_(std::move(newPage)),
      cancelled_(std::move(cancelled)),
      dotsPerMm_(painter.device()->logicalDpiX() / kMmPerInch),
      offsetMm_(offsetMm),
      background_(background) {
    painter_.setPen(Qt::black);
    painter_.setRenderHint(QPainter::TextAntialiasing);
}

void PainterSink::beginPage(int) {
    if (pagesBegun_ > 0 && newPage_) {
        newPage_();
    }
    ++pagesBegun_;
    if (background_ != nullptr) {
        const QPaintDevice* device = painter_.device();
        background_->paint(painter_, QRectF(0, 0, device->width(), device->height()));
    }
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
    marker_.emplace(font);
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
    const QPointF baseline((item.textLeftMm + offsetMm_.x()) * dotsPerMm_,
                           (item.lineTopMm + offsetMm_.y()) * dotsPerMm_ + currentAscent_);
    const std::vector<FaceRun> runs = marker_->faceRuns(QString::fromStdU16String(item.text));
    if (runs.size() == 1 && runs.front().family.isEmpty()) {
        painter_.drawText(baseline, runs.front().text);
        return;
    }
    // Characters a substitute has to draw are drawn in it, each run where the one before ends.
    const QFont own = painter_.font();
    QPointF at = baseline;
    for (const FaceRun& run : runs) {
        QFont font = own;
        if (!run.family.isEmpty()) {
            font.setFamily(run.family);
        }
        painter_.setFont(font);
        painter_.drawText(at, run.text);
        at.rx() += QFontMetricsF(font, painter_.device()).horizontalAdvance(run.text);
    }
    painter_.setFont(own);
}

void PainterSink::drawLine(const LineItem& line) {
    const QPen text = painter_.pen();
    QPen pen(Qt::black, line.widthMm * dotsPerMm_);
    pen.setCapStyle(Qt::FlatCap);
    painter_.setPen(pen);
    painter_.drawLine(QPointF(line.x1Mm + offsetMm_.x(), line.y1Mm + offsetMm_.y()) * dotsPerMm_,
                      QPointF(line.x2Mm + offsetMm_.x(), line.y2Mm + offsetMm_.y()) * dotsPerMm_);
    painter_.setPen(text);
}

}  // namespace rk::qt
