#include "reportkit/core/FixedPitchMeasurer.h"

#include "reportkit/core/Utf.h"

namespace rk {

namespace {

double emMm(const FontSpec& font) {
    return font.pointSize * 25.4 / 72.0;
}

}  // namespace

double FixedPitchMeasurer::advanceMm(const FontSpec& font, std::u16string_view text) const {
    double ems = 0;
    for (char16_t c : text) {
        if (isLowSurrogate(c)) {
            continue;  // the high half already counted the character
        }
        ems += c < 0x80 ? 0.5 : 1.0;
    }
    return ems * emMm(font);
}

// One line is one em high: ascent and descent of the Song faces together.
double FixedPitchMeasurer::lineHeightMm(const FontSpec& font) const {
    return emMm(font);
}

}  // namespace rk
