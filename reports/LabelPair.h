#pragma once
// The one rule by which a value fitted into two lines goes onto a pair of labels.
#include "driver/FitTwoLines.h"
#include "reportkit/core/Label.h"

namespace zedi {

// Two or more lines: upper gets line 1, lower line 2. One line: upper gets it, and the lower
// label is hidden (empty, width 0).
inline void applyToPair(const TwoLines& fit, rk::Label& upper, rk::Label& lower) {
    upper.caption = fit.line1;
    if (fit.lineCount >= 2) {
        lower.caption = fit.line2;
    } else {
        lower.hide();
    }
}

}  // namespace zedi
