#pragma once
// The label text rules: how a caption is broken into the lines a label prints.
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "reportkit/core/PageSink.h"

namespace rk {

struct BrokenLine {
    std::u16string text;
    double widthMm = 0;  // its advance in the font it was broken for
};

// Breaks text into lines no wider than widthMm: after the last blank or hyphen that fits; a
// longer word is cut to the characters that fit. Stops after maxLines lines.
std::vector<BrokenLine> breakLines(std::u16string_view text, double widthMm, const FontSpec& font,
                                   const TextMeasurer& measurer,
                                   std::size_t maxLines = std::numeric_limits<std::size_t>::max());

// The lines a label prints, placed on the paper: originLeftMm/originTopMm is where its band's
// top left corner lies (mm from the paper edge); font is the font the label prints in. An
// auto-size label is one line and its box is as wide as its text; a fixed one prints the
// broken lines that fit its height, at least the first. Nothing for an empty caption. The
// items' page is left for the caller to set.
std::vector<TextItem> layoutLabel(const Label& label, double originLeftMm, double originTopMm,
                                  const FontSpec& font, const TextMeasurer& measurer);

}  // namespace rk
