#pragma once
// Measures text with the real font at the resolution it is printed at.
#include <QFont>
#include <memory>

#include "reportkit/core/PageSink.h"

namespace rk::qt {

class QtTextMeasurer : public TextMeasurer {
public:
    explicit QtTextMeasurer(int dotsPerInch = 1200);
    ~QtTextMeasurer() override;
    double advanceMm(const FontSpec& font, std::u16string_view text) const override;
    double lineHeightMm(const FontSpec& font) const override;
    // The font as this resolution resolves it: the font engine its text is measured with.
    QFont resolvedFont(const FontSpec& font) const;

private:
    struct Metrics;
    const Metrics& metricsFor(const FontSpec& font) const;

    int dpi_;
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

}  // namespace rk::qt
