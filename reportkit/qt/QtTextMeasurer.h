#pragma once
// Measures text with the real font at the resolution it is printed at.
#include "reportkit/core/PageSink.h"

namespace rk::qt {

class QtTextMeasurer : public TextMeasurer {
public:
    explicit QtTextMeasurer(int dotsPerInch = 1200);
    double advanceMm(const FontSpec& font, std::u16string_view text) const override;
    double lineHeightMm(const FontSpec& font) const override;

private:
    int dpi_;
};

}  // namespace rk::qt
