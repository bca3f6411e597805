#pragma once
// The label text rules: how a caption is broken into the lines a label prints.
#include <string>
#include <vector>

#include "reportkit/core/PageSink.h"

namespace rk {

// Breaks text into lines no wider than widthMm: after the last blank or hyphen that fits; a
// longer word is cut to the characters that fit.
std::vector<std::u16string> breakLines(std::u16string_view text, double widthMm,
                                       const FontSpec& font, const TextMeasurer& measurer);

}  // namespace rk
