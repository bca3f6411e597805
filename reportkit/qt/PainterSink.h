#pragma once
// The page sink behind printer, PDF and preview: paints each text line with a QPainter, placed
// from the paper's edge (the device must be in full-page mode, without printer margins).
#include <QFont>
#include <QPainter>
#include <functional>
#include <optional>

#include "reportkit/core/PageSink.h"
#include "reportkit/qt/MissingCharacters.h"

namespace rk::qt {

class PageBackground;

class PainterSink : public PageSink {
public:
    // painter is active on its device. newPage, when given, turns the device to a fresh page:
    // every page after the first starts with it. Without it (a page image) every page paints
    // over the last. cancelled, when given, is asked between bands. offsetMm moves everything drawn
    // by that much (right and down), for a printer that feeds its paper askew. background, when
    // given, fills every page before its values.
    PainterSink(QPainter& painter, std::function<void()> newPage,
                std::function<bool()> cancelled = {}, QPointF offsetMm = {},
                const PageBackground* background = nullptr);

    void beginPage(int pageNumber) override;
    void drawText(const TextItem& item) override;
    void drawLine(const LineItem& line) override;
    void endPage() override;
    bool cancelled() const override;

    int pagesBegun() const { return pagesBegun_; }

private:
    void selectFont(const FontSpec& face);

    QPainter& painter_;
    std::function<void()> newPage_;
    std::function<bool()> cancelled_;
    double dotsPerMm_;
    QPointF offsetMm_;
    const PageBackground* background_;
    int pagesBegun_ = 0;
    bool haveFont_ = false;
    FontSpec currentSpec_;
    double currentAscent_ = 0;
    std::optional<MissingCharacterMarker> marker_;
};

}  // namespace rk::qt
