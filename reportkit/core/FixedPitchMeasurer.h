#pragma once
// A font-free measurer: a wide (CJK) character takes one em, every other character half an em,
// as in the Song faces the forms print in. For checks that need no real font.
#include "reportkit/core/PageSink.h"

namespace rk {

class FixedPitchMeasurer : public TextMeasurer {
public:
    double advanceMm(const FontSpec& font, std::u16string_view text) const override;
    double lineHeightMm(const FontSpec& font) const override;
};

}  // namespace rk
