#pragma once
// A form's layout as data: one row per label, in the report pixels the form was designed in.
#include <span>

#include "reportkit/core/Label.h"

namespace rk {

struct LabelSpec {
    const char* name;
    int leftPx;
    int topPx;
    int widthPx;   // designed width (for an auto-size label, the width of its initial caption)
    int heightPx;  // designed height
    const char16_t* fontFamily;
    double pointSize;
    bool bold;
    bool autoSize;
    Alignment alignment;
    const char16_t* caption;  // initial caption: what prints when no value replaces it
    bool isPageNumber = false;
};

// Builds the label a row describes (positions converted to tenths of a millimetre).
Label makeLabel(const LabelSpec& row);

}  // namespace rk
